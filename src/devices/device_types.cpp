#include "core/device_types.h"

#include <cstddef>

#include "core/source.h"
#include "core/status.h"
#include "core/text_utils.h"
#include "files/a_file.h"
#include "files/c_file.h"
#include "files/config.h"
#include "files/data_file.h"
#include "files/quorl_file.h"
#include "files/tavik_file.h"
#include "files/zephyl_file.h"
#include "input/a_meter.h"
#include "input/c_meter.h"
#include "input/device.h"
#include "input/dport.h"
#include "input/quorl_meter.h"
#include "input/raw_fil_port.h"
#include "input/rs232_port.h"
#include "input/tavik_meter.h"
#include "input/zephyl_meter.h"

namespace {

using Maker = int (*)(std::unique_ptr<Source>&, const std::string&, const std::string&);
using ConfigMaker = int (*)(std::unique_ptr<Config>&, int, int);

struct DeviceClass {
  int code;
  const char* meterName;  // null: the class is not built
  Maker newMeter;  // null: the class is not built
  Maker newFile;
  ConfigMaker newConfig;
  int portType;
  int traceCount;
  int inTraceCount;
};

template <class M>
int MakeMeter(std::unique_ptr<Source>& out, const std::string& path, const std::string& port) {
  return M::New(out, path, port);
}

template <class F>
int MakeFile(std::unique_ptr<Source>& out, const std::string& path, const std::string& port) {
  return F::New(out, path, port);
}

template <class M, class F>
constexpr DeviceClass Row(int code) {
  return {code,         M::kClassName,  &MakeMeter<M>,   &MakeFile<F>, &M::ConfigClass::New,
          M::kPortType, M::kTraceCount, M::kInTraceCount};
}

constexpr DeviceClass kDeviceClasses[] = {
    Row<QuorlMeter, QuorlFile>(0),  Row<QuorlMeter, QuorlFile>(4),     Row<QuorlMeter, QuorlFile>(10),
    Row<QuorlMeter, QuorlFile>(12), Row<TavikMeter, TavikFile>(3),     Row<AMeter, AFile>(6),
    Row<CMeter, CFile>(7),          Row<ZephylMeter, ZephylFile>(241),
};

// The first row of the code, or null for any code not listed.
const DeviceClass* FindClass(int code) {
  for (const DeviceClass& row : kDeviceClasses)
    if (row.code == code) return &row;
  return nullptr;
}

int MakeSource(std::unique_ptr<Source>& out, int code, bool meter, const std::string& path,
               const std::string& port) {
  const DeviceClass* row = FindClass(code);
  if (!row) return ERR_BAD_CONFIG_FORMAT;
  Maker make = meter ? row->newMeter : row->newFile;
  if (!make) return ERR_BAD_DEVICE_TYPE;
  int result = make(out, path, port);
  if (result != SUCCESS || !out) {
    out.reset();
    return ERR_OUT_OF_MEMORY;
  }
  return SUCCESS;
}

}  // namespace

int NewSource(std::unique_ptr<Source>& source, int kind, const std::string& path, const std::string& port) {
  switch (kind) {
    case SOURCE_FILE:
      return NewFile(source, path, port);
    case SOURCE_DEVICE:
      return NewMeter(source, path, port);
    default:
      return ERR_BAD_ARGUMENT;
  }
}

int NewMeter(std::unique_ptr<Source>& meter, const std::string& path, const std::string& port) {
  meter.reset();
  std::string typeName;
  return MakeSource(meter, Device_GetDevType(path, typeName), true, path, port);
}

int NewFile(std::unique_ptr<Source>& file, const std::string& path, const std::string& port) {
  file.reset();
  std::string typeName;
  return MakeSource(file, DataFile::FileDevType(path, typeName), false, path, port);
}

int NewPort(std::unique_ptr<DPort>& port, const std::string& name) {
  port.reset();
  if (IsPortName(name))
    RS232Port::New(port);
  else
    RawFilPort::New(port);
  if (!port) return ERR_OUT_OF_MEMORY;
  // A name the port cannot hold (a capture path that is too long) must not leave a port that would
  // open some other file.
  int result = port->SetName(name);
  if (result != SUCCESS) port.reset();
  return result;
}

int NewDeviceConfig(std::unique_ptr<Config>& config, int code) {
  config.reset();
  const DeviceClass* row = code < 0 ? nullptr : FindClass(code);
  if (!row) return ERR_BAD_DEVICE_TYPE;
  return row->newConfig(config, row->traceCount, row->inTraceCount);
}

int DevicePortType(int code) {
  const DeviceClass* row = FindClass(code & 0xFFFF);
  return row ? row->portType : ERR_BAD_ARGUMENT;
}

int DeviceTraceCount(int code) {
  const DeviceClass* row = code < 0 ? nullptr : FindClass(code);
  return row ? row->traceCount : ERR_BAD_DEVICE_TYPE;
}

int DeviceInTraceCount(int code) {
  const DeviceClass* row = code < 0 ? nullptr : FindClass(code);
  return row ? row->inTraceCount : ERR_BAD_DEVICE_TYPE;
}

int PromptForPort(int portType, const std::string& idText, std::string* portName) {
  if (portType != Meter::kPortType) return ERR_BAD_ARGUMENT;
  return RS232Port::PromptForPort(idText, portName);
}

const char* DeviceMeterName(int code) {
  const DeviceClass* row = FindClass(code);
  return row ? row->meterName : nullptr;
}

int IsPortName(const std::string& name) {
  static const char* const kNames[] = {"COM1", "COM2", "COM3", "COM4"};
  for (const char* known : kNames)
    if (stricmp(name.c_str(), known) == 0) return 1;
  return 0;
}
