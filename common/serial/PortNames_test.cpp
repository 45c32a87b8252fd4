/*
 * Tests ports.ini parsing, COM number resolution, writing bindings and reading them back, and
 * refusal to open names that are no serial device. Each test uses its own temporary program
 * directory.
 */
#include "common/serial/PortNames.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vorn {
namespace {

struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/vorn_ports_XXXXXX";
    // mkdtemp replaces the X characters to create a fresh directory. The destructor removes the
    // directory with its contents.
    path = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  void Write(const std::string& text) { std::ofstream(path + "/ports.ini") << text; }
};

TEST(PortNames, BindingsFromPortsIni) {
  TempDir dir;
  dir.Write(
      "; serial adapters\n"
      "COM5=/dev/ttyUSB0\n"
      "  com12 = tcp://10.0.0.7:4001  \r\n"
      "COM3\n"
      "COMX=/dev/ttyS9\n"
      "5=/dev/ttyACM0\n"
      "COM7=\n"
      "COM256=/dev/ttyUSB9\n"
      "COM300=/dev/null\n"
      "COM99999999999999999999=/dev/null\n");
  // Only COM5, com12 (trimmed, including its carriage return) and COM256 survive. The comment, the
  // key without '=', COMX, the bare "5", the empty value, COM300 beyond 256 and the overlong
  // number are all dropped.
  const auto b = ReadPortBindings(dir.path);
  const std::map<int, std::string> expected = {
      {5, "/dev/ttyUSB0"}, {12, "tcp://10.0.0.7:4001"}, {256, "/dev/ttyUSB9"}};
  EXPECT_EQ(b, expected);
}

TEST(PortNames, ResolvesNumbersNamesAndPaths) {
  TempDir dir;
  dir.Write("COM5=/dev/ttyUSB0\nCOM2=tcp://host:7000\n");
  struct Case {
    std::string text, expected;
  };
  // " 3 " is trimmed to COM3, which is unbound, so it resolves to /dev/ttyS2. COM12 is unbound too
  // and maps to /dev/ttyS11.
  const Case cases[] = {
      {"5", "/dev/ttyUSB0"},      {"COM5", "/dev/ttyUSB0"}, {"com2", "tcp://host:7000"},
      {"1", "/dev/ttyS0"},        {"COM12", "/dev/ttyS11"}, {"/dev/pts/7", "/dev/pts/7"},
      {"tcp://a:1", "tcp://a:1"}, {" 3 ", "/dev/ttyS2"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolvePortName(c.text, dir.path), c.expected) << c.text;
  EXPECT_EQ(ResolveComPort(12, dir.path), "/dev/ttyS11");
}

TEST(PortNames, MissingFileMeansNoBindings) {
  EXPECT_TRUE(ReadPortBindings("/nonexistent/dir").empty());
  EXPECT_EQ(ResolveComPort(4, "/nonexistent/dir"), "/dev/ttyS3");
}

TEST(PortNames, WrittenBindingsReadBack) {
  TempDir dir;
  // A bracketed IPv6 address must survive the round trip through the file.
  const std::map<int, std::string> b = {{1, "/dev/ttyUSB1"}, {9, "tcp://[::1]:4000"}};
  ASSERT_TRUE(WritePortBindings(dir.path, b));
  EXPECT_EQ(ReadPortBindings(dir.path), b);
  std::string error;
  EXPECT_FALSE(WritePortBindings("/nonexistent/dir", b, &error));
  EXPECT_FALSE(error.empty());
}

TEST(PortNames, OpenRefusesWhatIsNoSerialDevice) {
  struct Case {
    std::string name;
  };
  const Case cases[] = {
      {"/nonexistent/tty"}, {"/etc/hostname"}, {"tcp://nohostport"}, {"tcp://127.0.0.1:1"}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(OpenPortTransport(c.name, &error), nullptr) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

}  // namespace
}  // namespace vorn
