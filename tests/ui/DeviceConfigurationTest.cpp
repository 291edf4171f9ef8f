// What the device configuration's and the simulator tables' Save send to a unit, against the counter
// simulator: dwell and unit ID, the password changes with their prompts, and the tables.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/CommThread.h"
#include "device/LWBBase.h"
#include "device/SimulatorProcess.h"
#include "fixtures/TempHome.h"
#include "platform/UiServices.h"
#include "views/FrameOkSteps.h"

namespace lwb {
namespace {

using platform::MessageResult;

// CorrectDwell clamps a number to 1..112 and writes the clamped value back only when clamping
// changed it: "500" shows "112" and "-5" shows "1". An in-range " 7 " keeps its blanks and still
// sends 7. Text that is not a number is left as typed, and the default 30 is sent.
TEST(DeviceConfiguration, DwellFieldCorrections) {
  struct Case {
    const char* typed;
    const char* shown;
    int sent;
  };
  const Case cases[] = {{"0", "1", 1},         {"500", "112", 112}, {"abc", "abc", 30}, {"", "", 30},
                        {"-5", "1", 1},        {"45", "45", 45},    {"112", "112", 112}, {" 7 ", " 7 ", 7}};
  for (const Case& c : cases) {
    std::string field = c.typed;
    EXPECT_EQ(CorrectDwell(field), c.sent) << c.typed;
    EXPECT_EQ(field, c.shown) << c.typed;
  }
}

// A Save with the password options offered and `option` chosen.
DeviceConfigurationInput PasswordChange(PasswordOption option, const char* working = "", const char* admin = "",
                                        const char* unitId = "SIMULATED UNIT") {
  // Only the unit ID and password fields are set, so each use exercises the password steps
  // followed by the unit ID write.
  DeviceConfigurationInput in;
  in.unitId = unitId;
  in.passwordsShown = true;
  in.passwordOption = option;
  in.newWorkingPassword = working;
  in.newAdminPassword = admin;
  return in;
}

// An application object connected to a simulated unit; requests go straight to the thread and are
// recorded by name.
class UnitRig {
 public:
  // sim_ is declared after base, but it is built in the initializer list, so sim_.Device() is
  // ready when the body maps port 1001 to it. The rig counts as connected only if both the connect
  // and the first device-info read return 0.
  explicit UnitRig(std::vector<std::string> simArgs) : sim_(std::move(simArgs)) {
    base = std::make_unique<LWBBase>(nullptr);
    base->SetProgramFolder(LWB_TEST_SOURCE_DIR "/data");
    base->Startup("1.0.0.0", false, {"larkspur-workbook"});
    base->SetPorts(PortList({{1001, sim_.Device()}}));
    connected = base->Connect(1001) == 0 && base->RunCommand(base->CommandBlock().readDeviceInfo) == 0;
    COMMAND_BLOCK& b = base->CommandBlock();
    // Requests are named by the address of their member in the command block. A copy of a request,
    // or any request not listed, is recorded as "other".
    names_ = {{&b.checkWorkingPassword, "checkWorking"}, {&b.checkAdminPassword, "checkAdmin"},
              {&b.setWorkingPassword, "setWorking"},     {&b.setAdminPassword, "setAdmin"},
              {&b.refreshDeviceInfo, "refresh"},         {&b.writeUnitId, "writeUnitId"},
              {&b.writeDwells, "writeDwells"},           {&b.writeTables, "writeTables"}};
    // Each request runs synchronously through the application object, and its result is returned
    // to the configuration code unchanged.
    callbacks.request = [this](RequestByte& r, bool) {
      sent.push_back(names_.count(&r) ? names_[&r] : "other");
      return base->RunCommand(r);
    };
    // Prompts are answered from the front of answers, in order. Once the list is used up every
    // further prompt counts as cancelled, which ends the retry loops in the tests.
    callbacks.askPassword = [this](const std::string& note, const std::string& label, std::string* entered) {
      notes.push_back(note + "|" + label);
      if (answers.empty()) return false;  // the dialog was cancelled
      *entered = answers.front();
      answers.erase(answers.begin());
      return true;
    };
    callbacks.ui = &ui;
  }
  // Members are destroyed in reverse order, so without this reset sim_ and the other later members
  // would go before base. Resetting first shuts down the application object while the simulator
  // and the temporary home still exist.
  ~UnitRig() { base.reset(); }

  // Whether the unit takes `password` as its working (or, with `admin`, its admin) password.
  bool Accepts(const std::string& password, bool admin) {
    COMMAND_BLOCK& b = base->CommandBlock();
    b.SetPassword(password);
    return base->RunCommand(admin ? b.checkAdminPassword : b.checkWorkingPassword) == 0;
  }
  // The thread's copy of the unit's data. It holds what the unit reported at the last read, so
  // call ReadInfo after a write before checking it.
  DeviceData& Unit() { return base->CommThread()->UnitStudy(); }
  void ReadInfo() { ASSERT_EQ(base->RunCommand(base->CommandBlock().readDeviceInfo), 0); }

  testing::TempHome home;
  std::unique_ptr<LWBBase> base;
  bool connected = false;
  platform::RecordingUiServices ui;
  DeviceConfigurationCallbacks callbacks;
  std::vector<std::string> sent;
  std::vector<std::string> answers;  // what the password dialog is given, in turn
  std::vector<std::string> notes;

 private:
  testing::Simulator sim_;
  std::map<const RequestByte*, std::string> names_;
};

TEST(DeviceConfiguration, UnitIdAndDwellReachTheUnit) {
  UnitRig rig({"--model", "DL6102", "--dwell", "30"});  // a unit that reports its dwell
  ASSERT_TRUE(rig.connected);
  DeviceConfigurationInput in;
  // What the unit reports back is the trimmed ID cut to its first 32 characters, "Main Street at
  // the river bridge,".
  in.unitId = "   Main Street at the river bridge, northbound  ";  // 40 characters inside the blanks
  in.dwellText = "500";
  in.dwellShown = true;
  // The dwell "500" is clamped to 112 in the returned text and in what is sent. The ID is written
  // before the dwells.
  const DeviceConfigurationResult out = ApplyDeviceConfiguration(*rig.base, in, rig.callbacks);
  EXPECT_EQ(out.dwellText, "112");
  EXPECT_EQ(rig.sent, (std::vector<std::string>{"writeUnitId", "writeDwells"}));
  rig.ReadInfo();
  EXPECT_STREQ(rig.Unit().Header.UnitId, "Main Street at the river bridge,");
  EXPECT_EQ(rig.Unit().Status.UnitDwell, 112);

  // No number sends 30 and leaves the text; the dwell is sent only where the unit offers it.
  in.dwellText = "abc";
  // Text that is not a number is returned as typed, but the default 30 is still written, as the
  // next read shows.
  EXPECT_EQ(ApplyDeviceConfiguration(*rig.base, in, rig.callbacks).dwellText, "abc");
  rig.ReadInfo();
  EXPECT_EQ(rig.Unit().Status.UnitDwell, 30);
  rig.sent.clear();
  // With the dwell field hidden, only the unit ID is written, whatever the text holds.
  in.dwellShown = false;
  in.dwellText = "60";
  ApplyDeviceConfiguration(*rig.base, in, rig.callbacks);
  EXPECT_EQ(rig.sent, (std::vector<std::string>{"writeUnitId"}));
}

TEST(DeviceConfiguration, ChangeWorkingPasswordAcceptsTheAdminPasswordAndRetries) {
  UnitRig rig({"--working-password", "1111", "--admin-password", "2222"});
  ASSERT_TRUE(rig.connected);
  const DeviceConfigurationInput in = PasswordChange(PasswordOption::ChangeWorking, " 3333 ");
  // "9999" fails both the working and the admin check, so the Retry answer brings a second prompt.
  // "2222" then passes the working check directly, so the admin check is not needed. Two prompts,
  // one failure message.
  rig.answers = {"9999", "2222"};  // a wrong one first (also tried as the admin one), then the admin one
  rig.ui.answer = MessageResult::Retry;
  const DeviceConfigurationResult out = ApplyDeviceConfiguration(*rig.base, in, rig.callbacks);
  EXPECT_TRUE(out.passwordsDone);
  EXPECT_FALSE(out.refused);
  ASSERT_EQ(rig.notes.size(), 2u);
  EXPECT_EQ(rig.notes[0],
            "The current working password or the administrator password is required to save these settings.  You "
            "may enter either one below.|Password:");
  ASSERT_EQ(rig.ui.messages.size(), 1u);
  EXPECT_EQ(rig.ui.messages[0].text, "Incorrect password.\r\n\r\nTry again?");
  EXPECT_EQ(rig.ui.messages[0].caption, "Password failure");
  EXPECT_EQ(rig.ui.messages[0].buttons, platform::MessageButtons::RetryCancel);
  // The unit takes its admin password for the working one as well.
  EXPECT_EQ(rig.sent, (std::vector<std::string>{"checkWorking", "checkAdmin", "checkWorking", "setWorking",
                                                "refresh", "writeUnitId"}));
  // The padded " 3333 " is trimmed before it is set. The old working password no longer opens the
  // unit afterwards.
  EXPECT_EQ(rig.base->CommandBlock().savedPasswordValid.load(), 1);
  EXPECT_TRUE(rig.Accepts("3333", false));
  EXPECT_FALSE(rig.Accepts("1111", false));
}

TEST(DeviceConfiguration, CancelledPromptChangesNoPasswordButStillWritesTheUnit) {
  UnitRig rig({"--working-password", "1111", "--admin-password", "2222"});
  ASSERT_TRUE(rig.connected);
  const DeviceConfigurationInput in = PasswordChange(PasswordOption::ChangeAdmin, "", "5555", "NEW ID");
  // An admin change checks only the admin password, so "1111" fails and no working check follows.
  // The Cancel answer to the retry question ends the prompting.
  rig.answers = {"1111"};  // the working password does not open an admin change
  rig.ui.answer = MessageResult::Cancel;
  const DeviceConfigurationResult out = ApplyDeviceConfiguration(*rig.base, in, rig.callbacks);
  EXPECT_TRUE(out.passwordsDone);  // cancelling is no failure
  // After a cancelled check the refresh and the unit ID write still run, and the ID write's
  // non-zero result is passed back.
  EXPECT_EQ(rig.sent, (std::vector<std::string>{"checkAdmin", "refresh", "writeUnitId"}));
  EXPECT_EQ(rig.notes.at(0),
            "The current administrator password is required before it is changed to the new password.|Admin "
            "Password:");
  // The unit stayed locked: its ID was not written, and that is said with the reason.
  EXPECT_EQ(out.unitIdResult, 121);
  ASSERT_EQ(rig.ui.messages.size(), 2u);  // after the "Incorrect password" question
  EXPECT_EQ(rig.ui.messages[1].caption, "Unit settings not written");
  EXPECT_EQ(
      rig.ui.messages[1].text,
      "The unit ID \"NEW ID\" was not written to the unit: the unit is locked and no password it accepts "
      "was entered.\n\nSave the configuration again and enter the unit's working password when asked.");
  // The admin password is unchanged, and "5555" was never set.
  EXPECT_TRUE(rig.Accepts("2222", true));
}

TEST(DeviceConfiguration, EmptyNewPasswordsAreRefusedBeforeAnyRequest) {
  struct Case {
    PasswordOption option;
    const char* working;
    const char* admin;
  };
  // A new password made only of blanks counts as empty. Enable needs both passwords, so either one
  // empty is refused.
  const Case cases[] = {{PasswordOption::ChangeWorking, "  ", "x"},
                        {PasswordOption::ChangeAdmin, "x", ""},
                        {PasswordOption::Enable, "1234", ""},
                        {PasswordOption::Enable, "", "1234"}};
  // Each case builds a fresh home and an application object that was never started or connected.
  // That is enough, because a refusal must come before any request or prompt.
  for (const Case& c : cases) {
    testing::TempHome home;
    LWBBase base(nullptr);
    platform::RecordingUiServices ui;
    int requests = 0, prompts = 0;
    DeviceConfigurationCallbacks cb;
    // The comma operator counts the call and then reports success, so a count of zero can only
    // mean no call was made.
    cb.request = [&](RequestByte&, bool) { return ++requests, 0; };
    cb.askPassword = [&](const std::string&, const std::string&, std::string*) { return ++prompts, false; };
    cb.ui = &ui;
    const DeviceConfigurationInput in = PasswordChange(c.option, c.working, c.admin);
    const DeviceConfigurationResult out = ApplyDeviceConfiguration(base, in, cb);
    EXPECT_TRUE(out.refused) << PasswordOptionText(c.option);
    EXPECT_EQ(requests + prompts, 0) << PasswordOptionText(c.option);
    EXPECT_EQ(ui.messages.size(), 1u) << PasswordOptionText(c.option);
  }
}

TEST(DeviceConfiguration, AFailedPasswordStepStopsTheSequenceAndSaysWhich) {
  // Every password write of the unit is refused.
  UnitRig rig({"--fault", "nak:@p"});
  ASSERT_TRUE(rig.connected);
  // Enable sets the admin password first. When that fails, the admin check and the working set are
  // skipped, but the refresh and the unit ID write still run.
  const DeviceConfigurationInput in = PasswordChange(PasswordOption::Enable, "1111", "2222");
  const DeviceConfigurationResult out = ApplyDeviceConfiguration(*rig.base, in, rig.callbacks);
  EXPECT_FALSE(out.passwordsDone);
  EXPECT_EQ(rig.sent, (std::vector<std::string>{"setAdmin", "refresh", "writeUnitId"}));
  ASSERT_EQ(rig.ui.messages.size(), 1u);
  EXPECT_EQ(rig.ui.messages[0].text.rfind("Setting the admin password failed", 0), 0u) << rig.ui.messages[0].text;
}

TEST(DeviceConfiguration, EnablePasswordsSetsBoth) {
  UnitRig rig({});
  ASSERT_TRUE(rig.connected);
  const DeviceConfigurationInput in = PasswordChange(PasswordOption::Enable, "1111", "2222");
  EXPECT_TRUE(ApplyDeviceConfiguration(*rig.base, in, rig.callbacks).passwordsDone);
  // Enabling order: set the admin password, check it, then set the working one, refresh and write
  // the ID.
  EXPECT_EQ(rig.sent, (std::vector<std::string>{"setAdmin", "checkAdmin", "setWorking", "refresh", "writeUnitId"}));
  EXPECT_TRUE(rig.Accepts("1111", false));
  EXPECT_TRUE(rig.Accepts("2222", true));
}

TEST(SimulatorTables, RoundTripAndABadCellSendsNothing) {
  UnitRig rig({"--model", "HP Generator 8"});
  ASSERT_TRUE(rig.connected);
  // The cell callbacks take 1-based row and column numbers. The values stay below 256, so each
  // fits a byte cell.
  auto patterns = [](int r, int c) { return std::to_string((r * 7 + c) % 256); };
  // Column 2 of the vehicles grid is left empty, which must arrive as 0.
  auto vehicles = [](int r, int c) { return c == 2 ? std::string() : std::to_string((r * 3 + c) % 256); };
  ASSERT_TRUE(ApplySimulatorTables(*rig.base, patterns, vehicles, rig.callbacks.request, rig.ui));
  EXPECT_EQ(rig.sent, std::vector<std::string>{"writeTables"});
  DeviceData& unit = rig.Unit();
  // Only the local pattern table is filled with a marker value, so the checks below prove that
  // readTables refilled it from the unit. Grid column c lands at table index c - 1.
  std::memset(unit.GeneratorPatternTable, 0xEE, sizeof unit.GeneratorPatternTable);
  ASSERT_EQ(rig.base->RunCommand(rig.base->CommandBlock().readTables), 0);
  for (int r = 1; r <= 16; ++r)
    for (int c = 1; c <= 32; ++c) ASSERT_EQ(unit.GeneratorPatternTable[r - 1][c - 1], (r * 7 + c) % 256);
  for (int r = 1; r <= 40; ++r) {
    EXPECT_EQ(unit.GeneratorVehicleTable[r - 1][1], 0);  // an empty cell is 0
    EXPECT_EQ(unit.GeneratorVehicleTable[r - 1][10], (r * 3 + 11) % 256);
  }

  // A value beyond a byte, or no number, is named and nothing is sent.
  struct Case {
    std::string text;
    const char* grid;
  };
  // The bad text is placed at row 3, column 5 of one grid. "256" is beyond a byte, "12x" is not a
  // number and "-1" is negative. The whole table write is withheld, and one message names the
  // cell, the grid and the text.
  for (const Case& c : {Case{"256", "Patterns"}, Case{"12x", "Vehicles"}, Case{"-1", "Vehicles"}}) {
    rig.sent.clear();
    rig.ui.messages.clear();
    const bool inPatterns = std::string(c.grid) == "Patterns";
    auto badPatterns = [&](int r, int col) { return inPatterns && r == 3 && col == 5 ? c.text : patterns(r, col); };
    auto badVehicles = [&](int r, int col) { return !inPatterns && r == 3 && col == 5 ? c.text : vehicles(r, col); };
    EXPECT_FALSE(ApplySimulatorTables(*rig.base, badPatterns, badVehicles, rig.callbacks.request, rig.ui));
    EXPECT_TRUE(rig.sent.empty());
    ASSERT_EQ(rig.ui.messages.size(), 1u);
    EXPECT_NE(rig.ui.messages[0].text.find("row 3, column 5 of the " + std::string(c.grid) + " grid holds \"" + c.text),
              std::string::npos)
        << rig.ui.messages[0].text;
  }
}

}  // namespace
}  // namespace lwb
