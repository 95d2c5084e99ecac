#include "core/device_types.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <typeinfo>
#include <unistd.h>

#include "core/source.h"
#include "core/status.h"
#include "files/a_file.h"
#include "files/c_file.h"
#include "files/meter_config.h"
#include "files/quorl_file.h"
#include "files/tavik_file.h"
#include "files/zephyl_file.h"
#include "files/zephyl_meter_config.h"
#include "input/a_meter.h"
#include "input/c_meter.h"
#include "input/dport.h"
#include "input/quorl_meter.h"
#include "input/raw_fil_port.h"
#include "input/rs232_port.h"
#include "input/tavik_meter.h"
#include "input/zephyl_meter.h"
#include "test_files_util.h"

namespace {

class DeviceTypesTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  test_files::ScratchDir scratch{"marsolt-types-"};
  const std::filesystem::path dir = scratch.path();
};

// A configuration header is all the factory reads of a configuration file.
std::string Header(const std::string& serial) { return "Some meter\n" + serial + "\t\t; Serial number\n0\n"; }

// A data file: the title line, then the configuration block.
std::string DataHeader(const std::string& serial) {
  return "Marsolt ver 5.0a\t03-03-2004\t14:05:09\n" + Header(serial);
}

struct FactoryCase {
  const char* serial;      // null: no such file
  const char* className;   // the expected class, or null
  int result;
};

const FactoryCase kMeterCases[] = {
    {"0C001234", typeid(QuorlMeter).name(), SUCCESS},
    {"00000001", typeid(QuorlMeter).name(), SUCCESS},
    {"04000002", typeid(QuorlMeter).name(), SUCCESS},
    {"0A000003", typeid(QuorlMeter).name(), SUCCESS},
    {"03000004", typeid(TavikMeter).name(), SUCCESS},
    {"06000005", typeid(AMeter).name(), SUCCESS},
    {"07000006", typeid(CMeter).name(), SUCCESS},
    {"F1000001", typeid(ZephylMeter).name(), SUCCESS},
    {"05000001", nullptr, ERR_BAD_CONFIG_FORMAT},
    {"FF000001", nullptr, ERR_BAD_CONFIG_FORMAT},
    {"not hex", nullptr, ERR_BAD_CONFIG_FORMAT},
    {nullptr, nullptr, ERR_BAD_CONFIG_FORMAT},
};

TEST_F(DeviceTypesTest, NewMeterChoosesTheClassByDeviceType) {
  for (const FactoryCase& c : kMeterCases) {
    SCOPED_TRACE(c.serial ? c.serial : "missing file");
    std::string path = c.serial ? Write("meter.dev", Header(c.serial)) : (dir / "absent.dev").string();
    std::unique_ptr<Source> meter;
    Source_New(meter, "stale", "");
    EXPECT_EQ(NewMeter(meter, path, "COM2"), c.result);
    if (!c.className) {
      EXPECT_EQ(meter, nullptr);
      continue;
    }
    ASSERT_NE(meter, nullptr);
    EXPECT_STREQ(typeid(*meter).name(), c.className);
    std::string name;
    meter->GetFilename(name);
    EXPECT_EQ(name, path);
    meter->GetPortname(name);
    EXPECT_EQ(name, "COM2");
  }
}

TEST_F(DeviceTypesTest, NewFileChoosesTheClassByTheRecordedDeviceType) {
  const FactoryCase cases[] = {
      {"0C001234", typeid(QuorlFile).name(), SUCCESS},  {"03000004", typeid(TavikFile).name(), SUCCESS},
      {"06000005", typeid(AFile).name(), SUCCESS},      {"07000006", typeid(CFile).name(), SUCCESS},
      {"F1000001", typeid(ZephylFile).name(), SUCCESS}, {"05000001", nullptr, ERR_BAD_CONFIG_FORMAT},
      {nullptr, nullptr, ERR_BAD_CONFIG_FORMAT},
  };
  for (const FactoryCase& c : cases) {
    SCOPED_TRACE(c.serial ? c.serial : "missing file");
    std::string path = c.serial ? Write("data.dat", DataHeader(c.serial)) : (dir / "absent.dat").string();
    std::unique_ptr<Source> file;
    EXPECT_EQ(NewFile(file, path, ""), c.result);
    if (!c.className) {
      EXPECT_EQ(file, nullptr);
      continue;
    }
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(typeid(*file).name(), c.className);
  }
  // A configuration file is no data file: its first line is no title.
  std::unique_ptr<Source> file;
  EXPECT_EQ(NewFile(file, Write("meter.dev", Header("0C001234")), ""), ERR_BAD_CONFIG_FORMAT);
}

TEST(DeviceTypes, NewDeviceConfigMakesTheModelsConfigurationClass) {
  std::unique_ptr<Config> config;
  ASSERT_EQ(NewDeviceConfig(config, 241), SUCCESS);
  ASSERT_NE(dynamic_cast<ZephylMeterConfig*>(config.get()), nullptr);
  EXPECT_EQ(config->traceCount, 200);
  EXPECT_EQ(config->inTraceCount, 100);
  ASSERT_EQ(NewDeviceConfig(config, 3), SUCCESS);
  ASSERT_NE(dynamic_cast<MeterConfig*>(config.get()), nullptr);
  EXPECT_EQ(config->traceCount, 6);
  EXPECT_EQ(NewDeviceConfig(config, 5), ERR_BAD_DEVICE_TYPE);
  EXPECT_EQ(config, nullptr);
  EXPECT_EQ(NewDeviceConfig(config, -1), ERR_BAD_DEVICE_TYPE);
  EXPECT_STREQ(DeviceMeterName(241), "ZephylMeter");
}

TEST_F(DeviceTypesTest, NewSourceByKind) {
  std::string dev = Write("meter.dev", Header("06000005"));
  std::string dat = Write("data.dat", DataHeader("07000006"));
  std::unique_ptr<Source> source;
  ASSERT_EQ(NewSource(source, SOURCE_DEVICE, dev, ""), SUCCESS);
  EXPECT_NE(dynamic_cast<AMeter*>(source.get()), nullptr);
  ASSERT_EQ(NewSource(source, SOURCE_FILE, dat, ""), SUCCESS);
  EXPECT_NE(dynamic_cast<CFile*>(source.get()), nullptr);
  EXPECT_EQ(NewSource(source, 0, dev, ""), ERR_BAD_ARGUMENT);
  EXPECT_EQ(NewSource(source, 3, dev, ""), ERR_BAD_ARGUMENT);
}

TEST(DeviceTypes, IsPortName) {
  const struct {
    const char* name;
    int expected;
  } cases[] = {{"COM1", 1}, {"com2", 1}, {"Com3", 1}, {"cOM4", 1},           {"COM5", 0},
               {"COM0", 0}, {"COM", 0},  {"", 0},     {"C:\\capture.raw", 0}, {"COM1 ", 0}};
  for (const auto& c : cases) EXPECT_EQ(IsPortName(c.name), c.expected) << c.name;
}

TEST(DeviceTypes, NewPortMakesASerialPortOnlyForTheFourSerialNames) {
  const struct {
    const char* name;
    bool serial;
    const char* storedName;
  } cases[] = {{"COM2", true, "COM2"},
               {"com3", true, "COM3"},
               {"C:\\capture.raw", false, "C:\\capture.raw"},
               {"COM5", false, "COM5"},
               {"/tmp/x.raw", false, "/tmp/x.raw"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<DPort> port;
    ASSERT_EQ(NewPort(port, c.name), SUCCESS);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(dynamic_cast<RS232Port*>(port.get()) != nullptr, c.serial);
    EXPECT_EQ(dynamic_cast<RawFilPort*>(port.get()) != nullptr, !c.serial);
    std::string name;
    ASSERT_EQ(port->GetName(&name), SUCCESS);
    EXPECT_EQ(name, c.storedName);
  }
}

TEST(DeviceTypes, CountsAndPortTypeOfEveryCode) {
  const struct {
    int code;
    int portType;
    int traces;
    int inTraces;
  } cases[] = {
      {0, 0, 18, 18},
      {4, 0, 18, 18},
      {10, 0, 18, 18},
      {12, 0, 18, 18},
      {3, 0, 6, 6},
      {6, 0, 3, 3},
      {7, 0, 3, 3},
      {241, 0, 200, 100},
      {5, ERR_BAD_ARGUMENT, ERR_BAD_DEVICE_TYPE, ERR_BAD_DEVICE_TYPE},
      {1, ERR_BAD_ARGUMENT, ERR_BAD_DEVICE_TYPE, ERR_BAD_DEVICE_TYPE},
      {255, ERR_BAD_ARGUMENT, ERR_BAD_DEVICE_TYPE, ERR_BAD_DEVICE_TYPE},
      // A failure of the type reading: the low 16 bits of -1002.
      {64534, ERR_BAD_ARGUMENT, ERR_BAD_DEVICE_TYPE, ERR_BAD_DEVICE_TYPE},
      {-1, ERR_BAD_ARGUMENT, ERR_BAD_DEVICE_TYPE, ERR_BAD_DEVICE_TYPE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(DevicePortType(c.code), c.portType);
    EXPECT_EQ(DeviceTraceCount(c.code), c.traces);
    EXPECT_EQ(DeviceInTraceCount(c.code), c.inTraces);
  }
  // Only the low 16 bits of a port-type query count; the count lookups take the code as it is.
  EXPECT_EQ(DevicePortType(0x10003), 0);
  EXPECT_EQ(DeviceTraceCount(0x10003), ERR_BAD_DEVICE_TYPE);
  EXPECT_EQ(DeviceTraceCount(-1011), ERR_BAD_DEVICE_TYPE);
}

TEST(DeviceTypes, PromptForPortRefusesOtherPortTypes) {
  std::string name = "unchanged";
  EXPECT_EQ(PromptForPort(1, "Some meter", &name), ERR_BAD_ARGUMENT);
  EXPECT_EQ(PromptForPort(-1001, "Some meter", &name), ERR_BAD_ARGUMENT);
  EXPECT_EQ(name, "unchanged");
}

}  // namespace
