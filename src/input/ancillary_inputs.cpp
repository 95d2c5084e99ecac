/*
 * Reads a GPS and a thermosalinograph beside the meter and feeds their timed samples to a merger,
 * going on without an input that does not answer. After a successful Open, each Poll retries a
 * closed port when its pause is over, reads an open one, passes its lines to the parser and then
 * checks for silence. Timer's clock dates samples, retries and silences, while UTC goes only to
 * the GPS clock. The tallies kept for each input feed both the silence messages and the summaries.
 */
#include "input/ancillary_inputs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/error.h"
#include "core/status.h"
#include "platform/system.h"

namespace {

// Highest number a device path can be given in Open, which tries 4 first and 1 last.
constexpr int kPortCount = 4;

// Rounds to whole seconds, so 12.6 gives "13 s", and a negative time gives "0 s".
std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f s", std::max(seconds, 0.0));
  return text;
}

std::string Count(long n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// Line breaks in the error text become spaces, so the reason fits inside a one-line message.
std::string StatusReason(int status) {
  std::string text = Error_Text(status);
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace

AncillaryInputs::AncillaryInputs(const AncillarySettings& settings, Say say)
    : settings_(settings), say_(std::move(say)), merger_(settings.lag, settings.tolerance) {
  gps_.name = "GPS on " + settings.gpsPort;
  gps_.what = "fix";
  gps_.whats = "fixes";
  tsg_.name = "thermosalinograph on " + settings.tsgPort;
  tsg_.what = "reading";
  tsg_.whats = "readings";
}

AncillaryInputs::~AncillaryInputs() { Close(); }

double AncillaryInputs::UtcNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Fails only on bad settings or port numbers, and then leaves everything closed to Poll. A port
// that does not open is no failure here, because Poll tries it again. `taken` holds the port
// numbers that are already in use.
int AncillaryInputs::Open(const std::vector<int>& taken) {
  Close();
  const std::string problem = settings_.Problem();
  if (!problem.empty()) {
    say_(problem);
    return ERR_BAD_ARGUMENT;
  }
  std::vector<int> used = taken;
  struct Wanted {
    Input* input;
    const std::string* text;
    long baud;
    std::size_t maxLine;
  };
  const Wanted wanted[] = {{&gps_, &settings_.gpsPort, settings_.gpsBaud, NmeaParser::kMaxLength},
                           {&tsg_, &settings_.tsgPort, settings_.tsgBaud, TsgParser::kMaxLength}};
  AncillaryPortSpec specs[2];
  int numbers[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    AncillaryPortSpec::Parse(*wanted[i].text, &specs[i], nullptr);
    // Ports given by number are claimed before device paths get theirs. With the GPS on a device
    // path and the thermosalinograph on port 4, the GPS then gets 3 and not 4.
    if (specs[i].kind == AncillaryPortSpec::Kind::kSerial && specs[i].comNumber > 0) {
      if (std::find(used.begin(), used.end(), specs[i].comNumber) != used.end()) {
        say_(wanted[i].input->name + ": that port is the meter's");
        return ERR_BAD_ARGUMENT;
      }
      numbers[i] = specs[i].comNumber;
      used.push_back(numbers[i]);
    }
  }
  // Device paths take the free port numbers, from the top.
  for (int i = 0; i < 2; ++i) {
    if (specs[i].kind != AncillaryPortSpec::Kind::kSerial || specs[i].comNumber > 0) continue;
    // The loop stops at the first free number: with 4 and 3 used, it settles on 2.
    for (int n = kPortCount; n >= 1 && numbers[i] == 0; --n) {
      if (std::find(used.begin(), used.end(), n) == used.end()) numbers[i] = n;
    }
    if (numbers[i] == 0) {
      say_(wanted[i].input->name + ": no serial port number is left to read it through");
      return ERR_BAD_ARGUMENT;
    }
    used.push_back(numbers[i]);
  }
  const double now = Timer();
  for (int i = 0; i < 2; ++i) {
    // An input set to none gets no port here, and Poll and the summaries pass over an input
    // without one.
    if (specs[i].kind == AncillaryPortSpec::Kind::kNone) continue;
    Input& input = *wanted[i].input;
    input.port = std::make_unique<AncillaryPort>(specs[i], wanted[i].baud, numbers[i], wanted[i].maxLine);
    input.started = now;
    input.nextTry = now;
    TryOpen(input, now);
  }
  opened_ = true;
  return SUCCESS;
}

// The port objects are kept, since Summary gives an empty text for an input without a port and is
// still wanted after closing.
void AncillaryInputs::Close() {
  for (Input* input : {&gps_, &tsg_}) {
    if (input->port) input->port->Close();
  }
  opened_ = false;
}

// Each failed try waits the current pause and then doubles it up to kLongestPause, so the waits
// run p, 2p, 4p. Success resets the pause but leaves `silent` set: an open port proves nothing
// until a good sample arrives, which CheckSilence then reports.
void AncillaryInputs::TryOpen(Input& input, double clock) {
  std::string reason;
  const int status = input.port->Open(&reason);
  if (status == SUCCESS) {
    input.failure.clear();
    input.pause = kFirstPause;
    return;
  }
  ++input.tally.failures;
  const std::string failure = reason.empty() ? StatusReason(status) : reason;
  // Said once, as the silence it makes: the tries that follow are quiet.
  if (!input.silent) {
    say_(input.name + " cannot be opened (" + failure + "); logging goes on without it, and it is tried again");
    input.silent = true;
    input.samplesWhenSilent = input.tally.samples;
  }
  input.failure = failure;
  input.nextTry = clock + input.pause;
  input.pause = std::min(2.0 * input.pause, kLongestPause);
}

void AncillaryInputs::Poll() { Poll(Timer(), UtcNow()); }

void AncillaryInputs::Poll(double clock, double utc) {
  if (!opened_) return;
  for (Input* input : {&gps_, &tsg_}) {
    if (!input->port) continue;
    // A port reopened here is read in the same poll. The silence check comes last because it must
    // see the samples this poll took.
    if (!input->port->IsOpen() && clock >= input->nextTry) TryOpen(*input, clock);
    if (input->port->IsOpen()) Read(*input, clock, utc);
    CheckSilence(*input, clock);
  }
}

void AncillaryInputs::Read(Input& input, double clock, double utc) {
  std::vector<std::string> lines;
  const int status = input.port->ReadLines(&lines);
  // Lines that arrived before a failure are still used; the status is looked at afterwards.
  for (const std::string& line : lines) Take(input, line, clock, utc);
  // Lines too long to keep never reach the parser: they count as malformed too.
  input.tally.malformed += input.port->TooLong() - input.tooLongSeen;
  // TooLong is a running total, so only its growth is added: 3 seen before and 5 now adds 2.
  input.tooLongSeen = input.port->TooLong();
  input.tally.refused = input.port->Refused();
  if (status != SUCCESS) {
    ++input.tally.failures;
    input.failure = "the line failed: " + StatusReason(status);
    // The next try is set here, but Poll acts on it only once the port is no longer open.
    input.nextTry = clock + input.pause;
    input.pause = std::min(2.0 * input.pause, kLongestPause);
  }
}

void AncillaryInputs::Take(Input& input, const std::string& line, double clock, double utc) {
  if (&input == &gps_) {
    NmeaFix fix;
    switch (NmeaParser::ParseSentence(line, &fix)) {
      case NmeaOutcome::kFix: {
        gpsClock_.Add(fix, utc);
        merger_.AddPosition({clock, fix.latitude, fix.longitude});
        ++input.tally.samples;
        input.lastGood = clock;
        input.everGood = true;
        // Copied after the counts are raised, so Since can report just what came after this
        // sample.
        input.atLastGood = input.tally;
        break;
      }
      case NmeaOutcome::kNoFix:
        ++input.tally.unusable;
        break;
      case NmeaOutcome::kBadChecksum:
        ++input.tally.badChecksum;
        break;
      case NmeaOutcome::kMalformed:
        ++input.tally.malformed;
        break;
      case NmeaOutcome::kIgnored:
        ++input.tally.ignored;
        break;
    }
    return;
  }
  TsgSample sample;
  switch (TsgParser::ParseLine(settings_.tsgFormat, line, &sample)) {
    case TsgOutcome::kSample:
      merger_.AddWater({clock, sample.temperature, sample.salinity, sample.conductivity});
      ++input.tally.samples;
      input.lastGood = clock;
      input.everGood = true;
      input.atLastGood = input.tally;
      break;
    case TsgOutcome::kMalformed:
      ++input.tally.malformed;
      break;
    case TsgOutcome::kBlank:
      break;
  }
}

// A recorded failure is the whole answer. Otherwise the counts are compared with those at the last
// good sample: 7 sentences without a fix now against 4 then gives "only 3 sentences without a fix
// came".
std::string AncillaryInputs::Since(const Input& input) const {
  if (!input.failure.empty()) return input.failure;
  const Tally& now = input.tally;
  const Tally& then = input.atLastGood;
  std::vector<std::string> parts;
  if (now.unusable > then.unusable)
    parts.push_back(Count(now.unusable - then.unusable, "sentence", "sentences") + " without a fix");
  if (now.badChecksum > then.badChecksum) {
    parts.push_back(Count(now.badChecksum - then.badChecksum, "sentence", "sentences") + " with a bad checksum");
  }
  if (now.malformed > then.malformed)
    parts.push_back(Count(now.malformed - then.malformed, "line", "lines") + " that do not read");
  if (now.refused > then.refused)
    parts.push_back(Count(now.refused - then.refused, "datagram", "datagrams") + " from another sender");
  if (parts.empty()) return "nothing came";
  std::string text = "only ";
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? ", " : "") + parts[i];
  return text + " came";
}

// Says each change once, with `silent` remembering which side was said last. Until the first good
// sample, the quiet time runs from Open. A closed port counts as quiet at once, however recent the
// last sample.
void AncillaryInputs::CheckSilence(Input& input, double clock) {
  const double since = input.everGood ? input.lastGood : input.started;
  const bool quiet = clock - since > settings_.tolerance || !input.port->IsOpen();
  if (quiet && !input.silent) {
    // A line that failed is named as such: how long it had been quiet says nothing then.
    if (!input.failure.empty() && clock - since <= settings_.tolerance) {
      say_(input.name + " went silent: " + input.failure + "; logging goes on without it, and it is tried again");
    } else {
      say_(input.name + " went silent: no " + input.what + " for " + Seconds(clock - since) + " (" + Since(input) +
           "); logging goes on without it");
    }
    input.silent = true;
    input.samplesWhenSilent = input.tally.samples;
  } else if (!quiet && input.silent && input.everGood && input.lastGood == clock) {
    // Only a sample taken in this very poll ends the silence. With a tolerance of 10 s, a sample
    // at 100 and a port reopened at 103, the old sample is recent enough but does not count as a
    // return.
    say_(input.name +
         (input.samplesWhenSilent > 0 ? " is back: " + input.whats + " again" : ": " + input.whats + " come in"));
    input.silent = false;
  }
}

// Lists open ports only, so the result can change whenever Poll loses or reopens one.
std::vector<int> AncillaryInputs::Descriptors() const {
  std::vector<int> descriptors;
  for (const Input* input : {&gps_, &tsg_}) {
    if (input->port && input->port->IsOpen()) descriptors.push_back(input->port->Descriptor());
  }
  return descriptors;
}

std::string AncillaryInputs::Summary(const Input& input, bool gps) {
  if (!input.port) return "";
  const Tally& t = input.tally;
  std::string text =
      input.name + ": " + (gps ? Count(t.samples, "fix", "fixes") : Count(t.samples, "reading", "readings"));
  // These two counts are raised only for GPS sentences, so the other input's summary leaves them
  // out.
  if (gps)
    text +=
        ", " + std::to_string(t.unusable) + " without a fix, " + std::to_string(t.badChecksum) + " with a bad checksum";
  text += ", " + std::to_string(t.malformed) + " malformed";
  if (t.refused > 0) text += ", " + Count(t.refused, "datagram", "datagrams") + " from another sender";
  return text;
}

std::string AncillaryInputs::GpsSummary() const { return Summary(gps_, true); }
std::string AncillaryInputs::TsgSummary() const { return Summary(tsg_, false); }
