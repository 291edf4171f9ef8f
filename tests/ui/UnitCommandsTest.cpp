// Unit requests from the window against the counter simulator: the password prompt of a locked unit,
// and a unit that goes away while the prompt is up.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "device/CommThread.h"
#include "device/LWBBase.h"
#include "device/ProtocolStatus.h"
#include "device/SimulatorProcess.h"
#include "fixtures/TempHome.h"
#include "ui/UnitCommands.h"

namespace lwb {
namespace {

using namespace std::chrono_literals;
using testing::Simulator;

// Answers the prompt from a list; records what it was asked.
class ScriptedPrompt : public UnitPasswordPrompt {
 public:
  struct Answer {
    bool ok;
    std::string text;
    std::function<void()> before;  // runs while the prompt is "up"
  };
  bool Ask(const std::string& note, const std::string& label, std::string& text) override {
    notes.push_back(note);
    labels.push_back(label);
    fieldsOnOpen.push_back(text);
    if (answers.empty()) return false;
    Answer a = answers.front();
    answers.erase(answers.begin());
    if (a.before) a.before();
    text = a.text;
    return a.ok;
  }
  std::vector<Answer> answers;
  std::vector<std::string> notes, labels, fieldsOnOpen;
};

// An application object connected to one simulator, without a window.
struct Connected {
  testing::TempHome home;
  std::unique_ptr<Simulator> sim;
  std::unique_ptr<LWBBase> base;

  explicit Connected(std::vector<std::string> args) {
    sim = std::make_unique<Simulator>(std::move(args));
    base = std::make_unique<LWBBase>();
    base->SetProgramFolder(LWB_TEST_SOURCE_DIR "/data");
    EXPECT_EQ(base->Startup("1.0.0.0", false, {"larkspur-workbook"}), kStartupOk);
    base->SetPorts(PortList({{1001, sim->Device()}}));
    EXPECT_EQ(base->Connect(1001), 0);
    EXPECT_TRUE(WaitFor([&] { return base->CommThread()->Connected(); }));
  }
  ~Connected() { base.reset(); }
  bool WaitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < until) {
      base->PumpEvents();
      if (done()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
};

TEST(UnitCommands, LockedUnitAsksUntilThePasswordFitsThenSendsAgain) {
  Connected rig({"--working-password", "work1", "--admin-password", "boss"});
  COMMAND_BLOCK& block = rig.base->CommandBlock();
  block.savedPasswordValid = 1;
  block.SetSavedPassword("stale");
  ScriptedPrompt prompt;
  prompt.answers = {{true, "wrong", {}}, {true, "  work1  ", {}}};
  EXPECT_EQ(RunUnitCommand(*rig.base, block.resetUnit, true, &prompt), 0);
  ASSERT_EQ(prompt.notes.size(), 2u);
  EXPECT_EQ(prompt.notes[0],
            "This unit requires password authentication and the default unit password set in \"Preferences\" "
            "failed.  Please enter the password for this unit.");
  EXPECT_EQ(prompt.labels[0], "Password:");
  EXPECT_EQ(prompt.fieldsOnOpen, (std::vector<std::string>{"", ""}));
  // The accepted password was trimmed; the saved one is no longer offered.
  EXPECT_EQ(block.Password(), "work1");
  EXPECT_FALSE(IsRaised(block.savedPasswordValid));

  // Without the prompt, a locked answer comes back as it is: nothing is asked.
  Connected locked({"--working-password", "work1"});
  ScriptedPrompt unused;
  EXPECT_EQ(RunUnitCommand(*locked.base, locked.base->CommandBlock().resetUnit, false, &unused), kStatusLocked);
  EXPECT_TRUE(unused.notes.empty());
  // Cancel at once: the request goes once more and its answer is returned.
  ScriptedPrompt cancel;
  EXPECT_EQ(RunUnitCommand(*locked.base, locked.base->CommandBlock().resetUnit, true, &cancel), kStatusLocked);
  EXPECT_EQ(cancel.notes.size(), 1u);
}

TEST(UnitCommands, PasswordIsCutToNineteenBytesOfTheCodePage) {
  COMMAND_BLOCK block;
  StorePassword(block, "  abcdefghijklmnopqrstuvwxy  ");
  EXPECT_EQ(block.Password(), "abcdefghijklmnopqrs");
  StorePassword(block, "M\xC3\xBCller");
  EXPECT_EQ(block.Password(), "M\xFCller");
}

TEST(UnitCommands, UnitPulledDuringThePromptEndsWithoutSendingAgain) {
  Connected rig({"--working-password", "work1"});
  ScriptedPrompt prompt;
  prompt.answers = {{true, "work1", [&] {
                       rig.sim.reset();  // the cable is pulled while the dialog is up
                       EXPECT_TRUE(rig.WaitFor([&] { return !rig.base->CommThread()->Connected(); }));
                     }}};
  EXPECT_EQ(RunUnitCommand(*rig.base, rig.base->CommandBlock().resetUnit, true, &prompt), kStatusNoReply);
  EXPECT_EQ(prompt.notes.size(), 1u);
  EXPECT_FALSE(IsRaised(rig.base->CommandBlock().resetUnit));
  EXPECT_FALSE(IsRaised(rig.base->CommandBlock().checkWorkingPassword));
  // Nothing is sent while no unit answers.
  EXPECT_EQ(RunUnitCommand(*rig.base, rig.base->CommandBlock().downloadData, true, &prompt), kStatusNoReply);
  EXPECT_FALSE(IsRaised(rig.base->CommandBlock().downloadData));
}

}  // namespace
}  // namespace lwb
