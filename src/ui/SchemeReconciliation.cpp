/*
 * Decides which classification scheme an opened study uses. CompareSchemes turns the file's scheme
 * and the list entry with the same ID into facts, and DecideScheme maps those facts to a table
 * row. ReconcileScheme finds the entry, shows any message box and asks the prompt that
 * SchemePromptFor words. It then acts on the choice: the file's scheme, the list entry or the
 * default, or it writes the file's scheme into the schemes folder and reloads the list. The stored
 * list index stays -1 when the study keeps the scheme its file carried.
 */
#include "ui/SchemeReconciliation.h"

#include <QString>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/Text.h"
#include "platform/UiServices.h"
#include "study/ClassificationScheme.h"
#include "study/ClassificationSchemeList.h"
#include "study/DeviceData.h"
#include "study/KmxHelperFunctions.h"
#include "study/Preferences.h"

namespace lwb {

namespace fs = std::filesystem;

namespace {

// A scheme is corrupt when the checksum computed from its contents differs from the one it stores.
bool Corrupt(const ClassificationScheme& scheme) {
  return ClassificationScheme::ComputeChecksum(scheme) != scheme.Checksum;
}

void ShowBox(platform::UiServices& ui, const std::string& caption, const std::string& text) {
  ui.ShowMessage(text, caption, platform::MessageButtons::Ok, platform::MessageIcon::None);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return (fs::path(folder) / name).string();
}

// E's file in the schemes folder moves aside as "<name>.bad". A failed move changes nothing.
void SetEntryFileAside(const std::string& schemesFolder, const std::string& userFileName) {
  // An entry without a user file name (a shipped scheme) has no file to move; otherwise, for
  // example, "Main.lwq" becomes "Main.bad".
  if (userFileName.empty()) return;
  const fs::path from = fs::path(schemesFolder) / userFileName;
  fs::path to = from;
  to.replace_extension(".bad");
  std::error_code ec;
  fs::rename(from, to, ec);
}

void ReportSchemeNotWritten(platform::UiServices& ui, const std::string& path) {
  ui.ShowMessage("Error!  Could not save the classification scheme to file:\n" + path +
                     "\n\nThe scheme stored in the data file will be used.",
                 "Error: Could not save scheme!", platform::MessageButtons::Ok, platform::MessageIcon::Error);
}

}  // namespace

// Bytes that decode as UTF-8 without a replacement character are returned unchanged; any invalid
// sequence makes the whole text be converted from Windows-1252.
std::string DisplayText(const std::string& text) {
  const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  const QString decoded = QString::fromUtf8(bytes);
  if (!decoded.contains(QChar::ReplacementCharacter)) return text;
  return platform::Cp1252ToUtf8(text);
}

SchemeFacts CompareSchemes(const ClassificationScheme& file, const ClassificationScheme* entry) {
  SchemeFacts f;
  f.HasScheme = true;
  f.FileCorrupt = Corrupt(file);
  f.UserScheme = file.SchemeId >= ClassificationScheme::kFirstUserId;
  if (!entry) return f;
  f.EntryFound = true;
  f.EntryCorrupt = Corrupt(*entry);
  const double mine[4] = {file.HeaderTime, file.ClassesTime, file.UnclassifiedTime, file.RulesTime};
  const double theirs[4] = {entry->HeaderTime, entry->ClassesTime, entry->UnclassifiedTime, entry->RulesTime};
  // Times are compared one by one and exactly. For example, file times {5, 3, 3, 3} against entry
  // times {4, 3, 3, 3} give NewerTimes 1 and OlderTimes 0, which is row 8.
  for (int i = 0; i < 4; ++i) {
    if (mine[i] == theirs[i]) continue;
    if (mine[i] > theirs[i])
      ++f.NewerTimes;
    else
      ++f.OlderTimes;
  }
  f.StoredChecksumsEqual = file.Checksum == entry->Checksum;
  return f;
}

SchemeDecision DecideScheme(const SchemeFacts& f) {
  SchemeDecision d;
  if (!f.HasScheme) return d;  // the default scheme, no prompt
  auto row = [&d](int r, int prompt, int box, int choice) {
    d.Row = r;
    d.Prompt = prompt;
    d.Box = box;
    d.Choice = choice;
  };
  constexpr int kAsk = -1;
  // Rows 1 to 3 apply when no entry has the file's ID. A user scheme is offered for adding (prompt
  // 1), and a shipped ID with a same-named entry gets prompt 2, which has no update button.
  if (!f.EntryFound) {
    if (f.FileCorrupt)
      row(1, 0, 1, kChoiceDefaultScheme);
    else if (f.UserScheme)
      row(2, 1, 0, kAsk);
    else if (f.NameEntryFound) {
      row(3, 2, 0, kAsk);
      d.UseNameEntry = true;
    } else
      row(3, 0, 0, kChoiceFileScheme);
    return d;
  }
  // Rows 4 to 11 are tested in order: corruption first, then mixed times, newer times and older
  // times. Only when all four times are equal do differing stored checksums lead to prompt 4 (row
  // 10).
  if (f.FileCorrupt) {
    if (f.EntryCorrupt)
      row(4, 0, 4, kChoiceDefaultScheme);
    else
      row(5, 0, 5, kChoiceListScheme);
  } else if (f.EntryCorrupt) {
    row(6, 3, 0, kAsk);
  } else if (f.NewerTimes > 0 && f.OlderTimes > 0) {
    row(7, 4, 0, kAsk);
  } else if (f.NewerTimes > 0) {
    row(8, 5, 0, kAsk);
  } else if (f.OlderTimes > 0) {
    row(9, 6, 0, kAsk);
  } else if (!f.StoredChecksumsEqual) {
    row(10, 4, 0, kAsk);
  } else {
    row(11, 0, 0, kChoiceListScheme);
  }
  // Only rows 4 and 6 have a corrupt entry, so only they set the entry's file aside.
  d.MarkEntryBad = f.EntryCorrupt;
  return d;
}

SchemePromptTexts SchemePromptFor(int prompt, const std::string& fileSchemeName, const std::string& entryName) {
  static const std::string kUseFile = "Use file's scheme";
  static const std::string kUseList = "Use scheme from list";
  static const std::string kOlderMessage =
      "The file you are loading appears to have used an older classification scheme, you have a newer "
      "version of the same scheme stored.\r\n\r\nWhat would you like to do?";
  // Prompt numbers match SchemeDecision::Prompt; an empty button text hides that button, e.g.
  // prompts 1 and 3 have no list button; an unknown number gives all texts empty.
  switch (prompt) {
    case 1:
      return {"New scheme detected",
              "The file you are loading uses a classification scheme in it that you have never used.\r\n\r\n"
              "Would you like to save this new scheme to your list of available schemes to choose from?",
              "No, don't add it", "", "Yes, update list"};
    case 2:
      return {"Older scheme used", kOlderMessage, kUseFile, kUseList, ""};
    case 3:
      return {"Scheme checksum failure!",
              "The scheme in the file you are loading is also in your scheme list, however the copy in your "
              "scheme list appears to be corrupt.\r\n\r\nThe faulty scheme has been removed from your scheme "
              "list.",
              kUseFile, "", "Update scheme list"};
    case 4:
      return {"Scheme mismatch",
              "The file you are loading has a classification scheme (" + DisplayText(fileSchemeName) +
                  ") that matches a scheme (" + DisplayText(entryName) +
                  ") in your stored schemes list, however the contents of the schemes are different.\r\n\r\n"
                  "What would you like to do?",
              kUseFile, kUseList, "Overwrite list"};
    case 5:
      return {"Newer scheme used",
              "The file you are loading uses a newer version of a classification scheme that you have "
              "stored.\r\n\r\nWhat would you like to do?",
              kUseFile, kUseList, "Update scheme list"};
    case 6:
      return {"Older scheme used", kOlderMessage, kUseFile, kUseList, "Copy old over list"};
    default:
      return {};
  }
}

std::string NewSchemeFilePath(const std::string& schemesFolder, const std::string& schemeName) {
  // If "Main" plus the extension already exists, the loop tries "Main(1)", then "Main(2)" and so
  // on; an error from exists ends the loop at the last name tried.
  std::string base = CleanFileName(schemeName);
  if (base.empty()) base = "unknown";
  base = DisplayText(base);  // file names on this system are UTF-8
  std::string path = JoinPath(schemesFolder, base + ClassificationSchemeList::kSchemeExtension);
  std::error_code ec;
  for (int n = 1; fs::exists(path, ec); ++n)
    path = JoinPath(schemesFolder, base + "(" + std::to_string(n) + ")" + ClassificationSchemeList::kSchemeExtension);
  return path;
}

int FindSchemeEntry(const ClassificationSchemeList& list, uint32_t schemeId, const std::string& name) {
  for (int i = 0; i < list.GetCount(); ++i) {
    const ClassificationSchemeExtended* e = list.GetItem(i);
    // The first pass accepts only usable entries that match both ID and name; the ID and name
    // fallbacks below use the list's own searches.
    if (e->State == kSchemeUsable && e->Scheme.SchemeId == schemeId && e->GetName() == name) return i;
  }
  int index = list.FindById(schemeId);
  if (index < 0) index = list.FindByName(name);
  return index < 0 ? -1 : index;
}

int FindStudySchemeAgain(const ClassificationSchemeList& list, const DeviceData& study) {
  if (study.SchemeListIndex < 0 || !study.LoadedScheme) return -1;
  return FindSchemeEntry(list, study.LoadedScheme->SchemeId, study.SchemeName());
}

int DefaultSchemeIndex(const ClassificationSchemeList& list, const PreferencesData& preferences) {
  int index = list.FindById(static_cast<uint32_t>(preferences.SchemeID));
  if (index < 0) index = list.FindByName(preferences.SchemeName);
  return index < 0 ? 0 : index;
}

void ReconcileScheme(DeviceData& study, ClassificationSchemeList& list, const PreferencesData& preferences,
                     platform::UiServices& ui, const SchemePromptRunner& ask) {
  int index = study.SchemeListIndex;
  const std::string fileName = study.FileSchemeName;
  if (!study.LoadedScheme) {
    // A file without a scheme takes the preferences' default with no prompt.
    index = DefaultSchemeIndex(list, preferences);
  } else {
    // S as the file carried it: the study may drop its copy below.
    const std::unique_ptr<ClassificationScheme> s = study.LoadedScheme->Clone();
    int entryIndex = list.FindScheme(s.get());
    // Every negative result becomes -1, so "no entry" has a single value from here on.
    if (entryIndex < 0) entryIndex = -1;
    const ClassificationSchemeExtended* entry = list.GetItem(entryIndex);
    SchemeFacts facts = CompareSchemes(*s, entry ? &entry->Scheme : nullptr);
    // The corrupt copy is dropped from the study at once; the clone S still serves the comparison.
    if (facts.FileCorrupt) study.SetScheme(nullptr, "");
    // The name search runs only for an uncorrupted shipped scheme with no entry by ID, the one
    // case in which row 3 can use it.
    if (!entry && !facts.FileCorrupt && !facts.UserScheme) {
      entryIndex = list.FindByName(fileName);
      facts.NameEntryFound = entryIndex >= 0;
    }
    const SchemeDecision decision = DecideScheme(facts);
    // An index found by name counts only when the decision uses that entry.
    if (!decision.UseNameEntry && !facts.EntryFound) entryIndex = -1;
    entry = list.GetItem(entryIndex);
    const std::string entryName = entry ? entry->GetName() : std::string();
    // The name and the user file are copied now because the reload below can replace the list's
    // entries.
    const std::string entryUserFile = entry ? entry->UserFileName : std::string();

    if (decision.MarkEntryBad) {
      SetEntryFileAside(list.SchemesFolder(), entryUserFile);
      // After the set-aside and the reload, old indices are stale, so a later default or update
      // looks its entry up again in the reloaded list.
      index = -1;
      entryIndex = -1;
      // The set-aside entry must not stay offered.
      list.Reload();
    }
    switch (decision.Box) {
      case 1:
        ShowBox(ui, "Scheme checksum failure!",
                "The scheme in the file you are loading appears to be corrupt and it appears you don't have a "
                "version of that scheme in your scheme list.\r\n\r\nSince no scheme could be determined, please "
                "be sure to select a scheme for processing.");
        break;
      case 4:
        ShowBox(ui, "Scheme checksum failures!",
                "Both the scheme in the file you are loading and the same scheme in your scheme list seem to be "
                "corrupt!\r\n\r\nThe faulty scheme has been removed from your scheme list.\r\n\r\nSince no "
                "scheme could be determined, please be sure to select a scheme for processing.");
        break;
      case 5:
        ShowBox(ui, "Scheme checksum failure!",
                "The scheme in the file you are loading appears to be corrupt, the same scheme from your scheme "
                "list will be used instead.");
        break;
      default:
        break;
    }
    int choice = decision.Choice;
    // Prompt answers are 0, 1 or 2; kChoiceDefaultScheme and any other value fall to the default
    // branch.
    if (decision.Prompt != 0) choice = ask(SchemePromptFor(decision.Prompt, fileName, entryName));

    switch (choice) {
      case kChoiceFileScheme:
        index = -1;
        break;
      case kChoiceListScheme:
        index = entryIndex;
        break;
      case kChoiceUpdateList: {
        std::string path;
        bool canWrite = true;
        // There are three targets: a fresh file name for a scheme not in the list, no write for a
        // shipped entry, or the entry's own user file, which in row 6 is the name its corrupt file
        // had before it was set aside.
        if (!facts.EntryFound) {
          path = NewSchemeFilePath(list.SchemesFolder(), fileName);
        } else if (entryUserFile.empty()) {
          canWrite = false;  // a shipped scheme has no file of the user's to overwrite
          path = JoinPath(list.SchemesFolder(), DisplayText(entryName) + ClassificationSchemeList::kSchemeExtension);
        } else {
          path = JoinPath(list.SchemesFolder(), entryUserFile);
        }
        // On a failed or refused write the list is still reloaded, and the study keeps the file's
        // scheme (index -1).
        if (!canWrite || ClassificationScheme::SaveToFile(*s, path) != 0) {
          ReportSchemeNotWritten(ui, path);
          list.Reload();
          index = -1;
          break;
        }
        list.Reload();
        // The written scheme is looked up again in the reloaded list; when it is not found, the
        // study keeps the file's scheme.
        index = list.FindScheme(s.get());
        if (index < 0) index = -1;
        break;
      }
      default:
        index = DefaultSchemeIndex(list, preferences);
        break;
    }
  }
  // For example, in row 5 the corrupt file scheme was cleared above, and here the list entry's
  // scheme and name are attached instead.
  study.SchemeListIndex = index;
  if (index >= 0) {
    const ClassificationSchemeExtended* chosen = list.GetItem(index);
    if (chosen) study.SetScheme(&chosen->Scheme, chosen->GetName());
  }
}

}  // namespace lwb
