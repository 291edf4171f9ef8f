// Which classification scheme an opened study is processed with: the one stored in its data file, the
// same scheme from the user's list, or the default one, and whether the list takes the file's copy.
//
// DecideScheme is the decision table alone (facts in, table row, prompt and fixed choice out);
// ReconcileScheme carries it out on a study and the scheme list, asking the user through the prompt
// and the message boxes it is given.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lwb {

class ClassificationScheme;
class ClassificationSchemeList;
class DeviceData;
class PreferencesData;
namespace platform {
class UiServices;
}

// Answers of the scheme prompt, and the choice made without one.
enum SchemeChoice : int {
  kChoiceFileScheme = 0,
  kChoiceListScheme = 1,
  kChoiceUpdateList = 2,
  kChoiceDefaultScheme = 3,
};

// What is known about the file's scheme S and the list entry E with S's Scheme ID.
struct SchemeFacts {
  bool HasScheme = false;       // the file carried a scheme
  bool EntryFound = false;      // the list holds a usable entry with S's ID
  bool FileCorrupt = false;     // S's contents do not match its stored checksum
  bool EntryCorrupt = false;    // the same for E
  bool UserScheme = false;      // S's ID is 1000 or above
  bool NameEntryFound = false;  // (no entry by ID) the list holds an entry with the file's scheme name
  int NewerTimes = 0;           // of the four modification times, how many are newer in S than in E
  int OlderTimes = 0;
  bool StoredChecksumsEqual = false;
};

// The row of the decision table that applies.
struct SchemeDecision {
  int Row = 0;      // 1..11; 0 for a file without a scheme
  int Prompt = 0;   // 1..6 for prompts P1..P6; 0 none
  int Box = 0;      // the row whose message box is shown first (1, 4 or 5); 0 none
  int Choice = kChoiceDefaultScheme;  // the choice when there is no prompt
  bool MarkEntryBad = false;          // E's file is set aside as ".bad"
  bool UseNameEntry = false;          // E is the entry found by name (row 3)
};

// S against E: corruption by checksum, the four modification times, the stored checksums.
// `entry` may be null (not in the list).
SchemeFacts CompareSchemes(const ClassificationScheme& file, const ClassificationScheme* entry);
SchemeDecision DecideScheme(const SchemeFacts& facts);

// One showing of the scheme prompt; a button with an empty text is hidden. Texts in UTF-8.
struct SchemePromptTexts {
  std::string Caption;
  std::string Message;
  std::string FileButton;
  std::string ListButton;
  std::string UpdateButton;
};
// The prompt's texts; fileSchemeName is the 8-bit name the file carried, entryName E's name.
SchemePromptTexts SchemePromptFor(int prompt, const std::string& fileSchemeName, const std::string& entryName);

// Shows the prompt and returns the pressed button's answer (0, 1 or 2).
using SchemePromptRunner = std::function<int(const SchemePromptTexts&)>;

// The file name a new scheme of that (8-bit) name gets in the schemes folder: <base>.lwq, else
// <base>(1).lwq, <base>(2).lwq ...; an empty base becomes "unknown".
std::string NewSchemeFilePath(const std::string& schemesFolder, const std::string& schemeName);

// Sets the study's scheme-list index for the scheme stored in its file (step 12 of opening a file)
// and, for an index of 0 or more, attaches that entry's scheme and name. May write scheme files
// (a new scheme, an overwritten entry), set a corrupt entry's file aside as ".bad" and reload the list.
// A scheme that cannot be written is reported and the study keeps the file's scheme.
void ReconcileScheme(DeviceData& study, ClassificationSchemeList& list, const PreferencesData& preferences,
                     platform::UiServices& ui, const SchemePromptRunner& ask);

// The list entry of a scheme: the entry with its ID and name, else the one with its ID, else the one
// with its name; -1 when there is none.
int FindSchemeEntry(const ClassificationSchemeList& list, uint32_t schemeId, const std::string& name);
// The list entry of a study's scheme after the list was read again (its entries may have moved); -1
// when none is left or the study uses the scheme stored with it.
int FindStudySchemeAgain(const ClassificationSchemeList& list, const DeviceData& study);

// The preferences' default scheme: by ID, else by name, else the first entry.
int DefaultSchemeIndex(const ClassificationSchemeList& list, const PreferencesData& preferences);

// A file name or an 8-bit name as text for the screen: UTF-8 stays, anything else is read as
// Windows-1252.
std::string DisplayText(const std::string& text);

}  // namespace lwb
