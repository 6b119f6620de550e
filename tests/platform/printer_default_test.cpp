/*
 * Checks how a printer is chosen when no setting names one, and how the spooler's report is read
 * for its default destination. A scripted probe stands in for the system, so the outcome does not
 * depend on the machine's devices or spooler. It also counts its questions, which shows when the
 * spooler is left alone.
 */
#include "platform/printer_default.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace velquora {
namespace {

// What the system says, as the test chooses it; how often it was asked.
class ScriptedProbe final : public DefaultPrinterProbe {
 public:
  ScriptedProbe(bool device, std::optional<std::string> report)
      : device_(device), report_(std::move(report)) {}
  bool DeviceExists(const std::string& path) override {
    // Asking about another path fails the test from within the probe.
    EXPECT_EQ(path, "/dev/lp0");
    return device_;
  }
  std::optional<std::string> SpoolerDefaultReport() override {
    ++asked;
    return report_;
  }
  int asked = 0;

 private:
  bool device_;
  std::optional<std::string> report_;
};

// /dev/lp0 when it is there, the spooler's default when one is set, and
// /dev/lp0 all the same otherwise, whose failure names the setting.
TEST(ChooseDefaultPrinter, TakesTheFirstPrinterThereIs) {
  // A null setting gives the default target that the choice starts from.
  const PrinterTarget device = ParsePrinterSetting(nullptr);
  struct Case {
    const char* name;
    bool device;
    std::optional<std::string> report;
    bool spooler;  // chosen: lp -s; else the device
    int asked;
  };
  // A port that exists settles the choice, so the spooler is asked 0 times. The destination's
  // name, instance included, never enters the command.
  const Case cases[] = {
      {"a parallel port", true, "system default destination: office\n", false, 0},
      {"a default destination", false, "system default destination: office\n", true, 1},
      {"an instance", false, "system default destination: office/duplex\n", true, 1},
      {"no default", false, "no system default destination\n", false, 1},
      {"no spooler", false, std::nullopt, false, 1},
      {"nothing said", false, "", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedProbe probe(c.device, c.report);
    const PrinterTarget chosen = ChooseDefaultPrinter(device, probe);
    EXPECT_EQ(probe.asked, c.asked);
    EXPECT_TRUE(chosen.is_default);
    // Holds for both outcomes, so a missing /dev/lp0 is not made as a file.
    EXPECT_FALSE(MayCreate(chosen));
    if (c.spooler) {
      EXPECT_EQ(chosen.kind, PrinterTarget::Kind::kCommand);
      EXPECT_EQ(chosen.text, "lp -s");
    } else {
      EXPECT_EQ(chosen.kind, PrinterTarget::Kind::kPath);
      EXPECT_EQ(chosen.text, "/dev/lp0");
    }
  }
}

TEST(DefaultDestinationIn, ReadsWhatLpstatNames) {
  EXPECT_EQ(DefaultDestinationIn("system default destination: office\n"), "office");
  EXPECT_EQ(DefaultDestinationIn("system default destination: office"), "office");
  EXPECT_EQ(DefaultDestinationIn("lpstat: warning\nsystem default destination: a/b\n"), "a/b");
  // The phrase without its colon and name is not enough, nor is the colon with nothing after it.
  EXPECT_EQ(DefaultDestinationIn("no system default destination\n"), std::nullopt);
  EXPECT_EQ(DefaultDestinationIn("system default destination: \n"), std::nullopt);
  EXPECT_EQ(DefaultDestinationIn(""), std::nullopt);
}

}  // namespace
}  // namespace velquora
