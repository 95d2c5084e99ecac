// Printing one graph of the Qt backend: the graph control drawn afresh by its own drawing code on the
// printer, as vector graphics (lines, text), under a heading, on a landscape page of its own.
#include <QFont>
#include <QFontMetricsF>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_control.h"
#include "platform/qt/qt_graph.h"

namespace {

// The printer is laid out in the screen's units, so that the graph's fonts, pens and margins keep
// the proportions they have in the window; what reaches the page is still vector graphics.
constexpr int kPrintDpi = 96;
constexpr double kTitlePoints = 14.0;
constexpr double kLinePoints = 10.0;

}  // namespace

int QtBackend::PrintGraph(int panel, int control, const std::vector<std::string>& heading) {
  QtControl* c = nullptr;
  const int found = FindControl(panel, control, &c);
  if (found < 0) return found;
  QtGraph* graph = c->Graph();
  if (!graph) return UIE_BAD_CONTROL;

  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setDocName(heading.empty() ? QStringLiteral("Marsolt graph") : QString::fromStdString(heading.front()));
  QPrintDialog dialog(&printer, DialogParent());
  if (dialog.exec() != QDialog::Accepted) return 0;  // the user changed their mind: nothing failed
  printer.setResolution(kPrintDpi);

  QCPPainter painter;
  if (!painter.begin(&printer)) return UIE_FILE_FAILED;
  painter.setMode(QCPPainter::pmVectorized);
  painter.setMode(QCPPainter::pmNoCaching);
  // A hairline is all but invisible on paper: lines one screen pixel wide are printed that wide.
  painter.setMode(QCPPainter::pmNonCosmetic);
  // The painter's origin is the printable area's top left corner.
  const QRectF page(QPointF(0.0, 0.0), printer.pageRect(QPrinter::DevicePixel).size());

  // The heading: the first line as the title, the others below it.
  double y = 0.0;
  for (std::size_t i = 0; i < heading.size(); ++i) {
    QFont font = painter.font();
    font.setPointSizeF(i == 0 ? kTitlePoints : kLinePoints);
    font.setBold(i == 0);
    painter.setFont(font);
    const QFontMetricsF metrics(font, &printer);
    painter.setPen(QPen(Qt::black));
    painter.drawText(QRectF(0.0, y, page.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(QString::fromStdString(heading[i]), Qt::ElideMiddle, page.width()));
    y += metrics.height() * (i == 0 ? 1.4 : 1.2);
  }
  y += heading.empty() ? 0.0 : 8.0;

  // The graph at the size it has on the screen, scaled to the room left on the page.
  const double width = std::max(1, graph->width());
  const double height = std::max(1, graph->height());
  const double scale = std::min(page.width() / width, (page.height() - y) / height);
  if (scale <= 0.0) {
    painter.end();
    return UIE_FILE_FAILED;
  }
  painter.save();
  painter.translate(0.0, y);
  painter.scale(scale, scale);
  graph->toPainter(&painter, graph->width(), graph->height());
  painter.restore();
  return painter.end() ? 0 : UIE_FILE_FAILED;
}
