// Instrument documents: typed image access, change tracking, files and the
// open and save dialogs.
#include "instruments/FInstBase.h"
#include "platform/config/RegistryStore.h"
#include "sim/SimLang.h"
#include "support/RecordingDialogs.h"
#include "support/ShippedLanguage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

namespace fs = std::filesystem;
using qbtest::ReadFileBytes;
using qbtest::WriteFileBytes;

namespace {

// Numbered language texts installed by ScopedLangTexts in the load and save tests. The expected
// messages below are built from these texts, so a changed text here must be matched in those
// expectations.
const char *const kTexts =
    "1214=Save changes\n"
    "1215=Save the changes?\n"
    "1542=The file does not have the size of the image.\n"
    "1544=Could not load '%s'.\n"
    "1553=Could not load the file.\n"
    "1560=The file does not exist.\n"
    "1562=A folder.\n"
    "1566=No settings file yet.\n";

// An image of the addresses 0x100 to 0x10F that counts its change events.
struct Image16 : InstBaseDataCT {
  // The image covers 0x100 to 0x10F inclusive, so ImageSize is 0x10F - 0x100 + 1 = 16.
  Image16() : InstBaseDataCT(0x100, 0x10F) {
    // Counts every change event, so the tests can check exactly which calls fire one and which do
    // not.
    OnChange = [this] { ++changes; };
  }
  int changes = 0;
};

// Copies the image bytes into a string, so a whole image can be compared in one EXPECT_EQ.
std::string Bytes(std::span<const uint8_t> s) { return std::string(s.begin(), s.end()); }

// Words are stored low byte first: SetWord(0x100, 0x1234) puts 0x34 at 0x100 and 0x12 at 0x101.
// GetWord reads signed, so the stored 0xFFFE comes back as -2 and 0xFFFF as -1.
TEST(InstBaseData, TypedAccessLowByteFirstAndCheckedAtBothEnds) {
  Image16 doc;
  EXPECT_EQ(doc.ImageSize(), 16u);
  doc.SetWord(0x100, 0x1234);
  EXPECT_EQ(doc.GetByte(0x100), 0x34);
  EXPECT_EQ(doc.GetByte(0x101), 0x12);
  EXPECT_EQ(doc.GetWord(0x100), 0x1234);
  doc.SetWord(0x102, -2);
  EXPECT_EQ(doc.GetByte(0x102), 0xFE);
  EXPECT_EQ(doc.GetByte(0x103), 0xFF);
  EXPECT_EQ(doc.GetWord(0x102), -2);
  doc.SetWord(0x104, 0xFFFF);  // the low 16 bits of a larger value
  EXPECT_EQ(doc.GetWord(0x104), -1);

  doc.SetByte(0x109, 0x77);
  // SetInt24 writes 0x106..0x108, low byte first. The top byte 0xFF is dropped, which is why 0x109
  // keeps its 0x77.
  doc.SetInt24(0x106, 0xFFABCDEF);  // only three bytes are stored
  EXPECT_EQ(doc.GetInt24(0x106), 0xABCDEFu);
  EXPECT_EQ(doc.GetByte(0x109), 0x77);
  // 0x10D + 2 = 0x10F is the last address, so the value just fits. The same call at 0x10E would
  // need 0x110 and is rejected below.
  doc.SetInt24(0x10D, 0xFFFFFF);  // the last three bytes
  EXPECT_EQ(doc.GetInt24(0x10D), 16777215u);
  // -128 is stored as the single byte 0x80 and read back signed.
  doc.SetShortInt(0x10A, -128);
  EXPECT_EQ(doc.GetShortInt(0x10A), -128);
  EXPECT_EQ(doc.GetByte(0x10A), 0x80);

  struct Bad {
    const char *what;
    std::function<void()> call;
  };
  // Each call needs at least one byte outside 0x100..0x10F. For example, GetWord(0x10F) needs
  // 0x110, and IsRangeModified(0x108, 9) reaches 0x110. The address 0xFFFFFFFF checks that an
  // address near the top of uint32 is rejected and does not wrap around into the image.
  const Bad bad[] = {
      {"byte below", [&] { doc.GetByte(0xFF); }},
      {"byte above", [&] { doc.GetByte(0x110); }},
      {"word over the end", [&] { doc.GetWord(0x10F); }},
      {"int24 over the end", [&] { doc.GetInt24(0x10E); }},
      {"set word over the end", [&] { doc.SetWord(0x10F, 1); }},
      {"set int24 below", [&] { doc.SetInt24(0, 1); }},
      {"far away", [&] { doc.GetOrigInt24(0xFFFFFFFF); }},
      {"range over the end", [&] { doc.IsRangeModified(0x108, 9); }},
      {"bit above", [&] { doc.IsBitModified(0x110, 1); }},
  };
  for (const auto &b : bad) EXPECT_THROW(b.call(), std::out_of_range) << b.what;
  // The last byte and a range that ends exactly at 0x10F are accepted, since 0x108 + 8 = 0x110 is
  // one past the end.
  EXPECT_NO_THROW(doc.GetByte(0x10F));
  EXPECT_NO_THROW(doc.IsRangeModified(0x108, 8));

  uint8_t block[4] = {1, 2, 3, 4};
  // Offset 12 is address 0x10C, so the four bytes fill 0x10C..0x10F and the last one is 4.
  doc.WriteBlock(12, 4, block);  // image offsets, not addresses
  EXPECT_EQ(doc.GetByte(0x10F), 4);
  // 13 + 4 = 17 runs past the 16-byte image.
  EXPECT_THROW(doc.WriteBlock(13, 4, block), std::out_of_range);
  // An offset past the end is rejected even with a length of zero.
  EXPECT_THROW(doc.ReadBlock(17, 0, block), std::out_of_range);
  // Reads image offsets 0 and 1. Byte 0 still holds 0x34 from the first SetWord.
  doc.ReadBlock(0, 2, block);
  EXPECT_EQ(block[0], 0x34);
  std::vector<uint8_t> whole(16, 9);
  doc.SetImage(whole);
  EXPECT_EQ(doc.GetByte(0x100), 9);
  // SetImage takes only exactly ImageSize bytes, so 15 bytes throws.
  EXPECT_THROW(doc.SetImage(std::vector<uint8_t>(15)), std::invalid_argument);
  // An end address below the start address is rejected in the constructor.
  EXPECT_THROW(InstBaseDataCT(10, 9), std::invalid_argument);
}

TEST(InstBaseData, ChangesAgainstTheReferenceImage) {
  Image16 doc;
  EXPECT_FALSE(doc.IsModified());
  doc.SetWord(0x100, 0);  // equal value: nothing stored, nothing fired
  EXPECT_EQ(doc.changes, 0);
  EXPECT_FALSE(doc.IsModified());

  // 0x0180 sets 0x104 to 0x80 and 0x105 to 0x01, yet the whole word fires a single event.
  doc.SetWord(0x104, 0x0180);
  EXPECT_EQ(doc.changes, 1);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_TRUE(doc.IsRangeModified(0x104, 1));
  EXPECT_TRUE(doc.IsRangeModified(0x100, 6));
  // 0x106 with length 10 ends at 0x10F and covers neither changed byte.
  EXPECT_FALSE(doc.IsRangeModified(0x106, 10));
  // The mask picks the bits to compare. Only bit 0 of 0x105 differs from the reference, so the
  // mask 0xFE finds nothing.
  EXPECT_TRUE(doc.IsBitModified(0x105, 0x01));
  EXPECT_FALSE(doc.IsBitModified(0x105, 0xFE));
  // The reference image keeps the value from before the edit.
  EXPECT_EQ(doc.GetOrigByte(0x104), 0);

  // Setting the old value back makes the document unchanged again.
  doc.SetWord(0x104, 0);
  // Restoring the old value fires a second event. The image equals the reference again, so the
  // document counts as unchanged.
  EXPECT_EQ(doc.changes, 2);
  EXPECT_FALSE(doc.IsModified());

  doc.SetByte(0x10F, 5);
  doc.SetModified(false);  // accepted: the reference follows
  // SetByte fired the third event and SetModified(false) fired the fourth. SetModified(false)
  // copies the image into the reference.
  EXPECT_EQ(doc.changes, 4);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.GetOrigByte(0x10F), 5);
  // GetOrigInt24 reads 0x10D..0x10F low byte first: 0, 0, 5 gives 0x050000.
  EXPECT_EQ(doc.GetOrigInt24(0x10D), 0x050000u);

  // Block and image copies fire nothing but count as changes.
  doc.WriteBlock(0, 1, "\x01");
  // The count stays at 4, although the image now differs from the reference.
  EXPECT_EQ(doc.changes, 4);
  EXPECT_TRUE(doc.IsModified());
}

TEST(InstBaseData, UpdateLockHoldsBackTheEvents) {
  Image16 doc;
  // While the lock is held, the eight byte writes and SetModified fire no events.
  doc.SetUpdateLock(true);
  for (uint32_t a = 0x100; a < 0x108; ++a) doc.SetByte(a, static_cast<uint8_t>(a));
  doc.SetModified(false);
  EXPECT_EQ(doc.changes, 0);
  doc.SetUpdateLock(false);
  // Releasing the lock fires one event for everything held back.
  EXPECT_EQ(doc.changes, 1);
  doc.SetUpdateLock(false);  // every release fires
  EXPECT_EQ(doc.changes, 2);
  // A range of 0 to 3 gives a four-byte image, and OnChange is never set.
  InstBaseDataCT silent(0, 3);
  EXPECT_NO_THROW(silent.SetUpdateLock(false));  // no handler
}

// A document that was loaded, then edited.
struct LoadedDoc {
  // Writes 16 bytes of 'a' and loads them, so image and reference match and the file name is set.
  // Then 0x100 is edited to 'b', leaving a modified document whose state the failure tests check
  // stays untouched.
  explicit LoadedDoc(const fs::path &file) {
    WriteFileBytes(file, std::string(16, 'a'));
    doc.LoadFromFile(file.string());
    doc.SetByte(0x100, 'b');
  }
  Image16 doc;
};

TEST(InstBaseData, LoadReadsTheFileOrChangesNothing) {
  // Messages are built from kTexts for the lifetime of this object.
  qbsim::ScopedLangTexts texts(kTexts);
  qbtest::TempDir dir;
  LoadedDoc loaded(dir / "first.qbv");
  Image16 &doc = loaded.doc;
  ASSERT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.FileName(), (dir / "first.qbv").string());
  // The event count after setup. No failed load may add to it.
  int changes = doc.changes;

  struct Case {
    const char *what;
    std::string file;
    std::string content;  // written when not "-"
    std::string expect;   // in the message
  };
  // Messages are matched as substrings. A load error is the file name inside the "Could not load"
  // text, with the reason on the next line. An empty name gives only the no-settings text.
  const Case cases[] = {
      {"one byte short", (dir / "short.qbv").string(), std::string(15, 'x'),
       "Could not load '" + (dir / "short.qbv").string() + "'.\nThe file does not have the size of the image."},
      {"one byte long", (dir / "long.qbv").string(), std::string(17, 'x'), "The file does not have the size"},
      {"missing", (dir / "missing.qbv").string(), "-",
       "Could not load '" + (dir / "missing.qbv").string() + "'.\nThe file does not exist."},
      {"folder", dir.path().string(), "-", "Could not load '" + dir.path().string() + "'.\nA folder."},
      {"no name", "", "-", "No settings file yet."},
  };
  for (const auto &c : cases) {
    // "-" writes nothing, so the path stays missing, is the folder itself, or is empty.
    if (c.content != "-") WriteFileBytes(c.file, c.content);
    try {
      doc.LoadFromFile(c.file);
      // Reaching this line means the load returned without throwing.
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const EInstError &e) {
      EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << c.what << ": " << e.what();
    }
    // Exactly as before: image, reference, modified state and name.
    EXPECT_EQ(doc.GetByte(0x100), 'b') << c.what;
    EXPECT_EQ(doc.GetOrigByte(0x100), 'a') << c.what;
    EXPECT_TRUE(doc.IsModified()) << c.what;
    EXPECT_EQ(doc.FileName(), (dir / "first.qbv").string()) << c.what;
    EXPECT_EQ(doc.changes, changes) << c.what;
  }

  WriteFileBytes(dir / "good.qbv", "0123456789abcdef");
  // A file of exactly 16 bytes loads. Image and reference both take its bytes, so the document is
  // unmodified, one event fires, and the name follows the file.
  EXPECT_TRUE(doc.LoadFromFile((dir / "good.qbv").string()));
  EXPECT_EQ(Bytes(doc.GetImage()), "0123456789abcdef");
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.changes, changes + 1);
  EXPECT_EQ(doc.FileName(), (dir / "good.qbv").string());
}

TEST(InstBaseData, SaveReplacesTheFileOnlyWhenComplete) {
  qbsim::ScopedLangTexts texts(kTexts);
  qbtest::TempDir dir;
  LoadedDoc loaded(dir / "first.qbv");
  Image16 &doc = loaded.doc;
  const std::string target = (dir / "out.qbv").string();
  // Kept as a marker. It is replaced only by the complete save at the end.
  WriteFileBytes(target, "old contents");

  fs::create_directories(dir / "taken.qbv" / "x");  // a folder cannot be replaced by a file
  // One path has a missing parent folder; the other is a non-empty folder. Each save must throw
  // and leave the modified state and the old name as they were.
  for (const std::string &bad : {(dir / "no such folder" / "out.qbv").string(), (dir / "taken.qbv").string()}) {
    EXPECT_THROW(doc.SaveToFile(bad), EInstError) << bad;
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.FileName(), (dir / "first.qbv").string());
  }
  EXPECT_EQ(ReadFileBytes(target), "old contents");
  // What the user reads, in the program's language.
  const std::string missing = (dir / "no such folder" / "out.qbv").string();
  for (const auto &[module, text] :
       {std::pair{"QBWResEN.lng",
                  "The file '" + missing + "' cannot be written: the folder to write into does not exist."},
        std::pair{"QBWResGE.lng", "Die Datei '" + missing +
                                      "' kann nicht geschrieben werden: der Ordner, in den geschrieben werden soll, "
                                      "ist nicht vorhanden."}}) {
    // Switches the shipped language for this scope, and the whole message is compared exactly.
    qbtest::ScopedShippedLanguage language(module);
    try {
      doc.SaveToFile(missing);
      ADD_FAILURE() << "saved";
    } catch (const EInstError &e) {
      EXPECT_EQ(e.what(), text);
    }
  }

  // The save writes the edited image ('b' then 15 'a'), clears the modified state and takes the
  // new name.
  doc.SaveToFile(target);
  EXPECT_EQ(ReadFileBytes(target), "b" + std::string(15, 'a'));
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.FileName(), target);
}

TEST(InstBaseData, SaveAsAndOpenGoThroughTheDialogs) {
  qbsim::ScopedLangTexts texts(kTexts);
  qbtest::ScopedRecordingDialogs dialogs;
  qbtest::TempDir dir;
  Image16 doc;
  // The save dialog starts with this name.
  doc.SetFileName((dir / "start.qbv").string());
  doc.SaveDialog().filter = "Settings (*.qbv)|*.qbv|All files (*)|*";
  doc.SaveDialog().defaultExt = "qbv";
  int typeChanges = 0;
  // Runs when the dialog's file type changes and forces the .qbv extension on the name. The
  // counter checks that it runs once per shown dialog.
  doc.SaveDialog().onTypeChange = [&](InstFileDialogT &d) {
    ++typeChanges;
    d.fileName = fs::path(d.fileName).replace_extension(".qbv").string();
  };

  // Unchanged, with the question: true at once, nothing asked.
  EXPECT_TRUE(doc.SaveAs(true));
  EXPECT_TRUE(dialogs->boxes.empty());
  EXPECT_TRUE(dialogs->fileRequests.empty());

  doc.SetByte(0x100, 1);
  // Answers are used in order, one per message box. Cancel makes SaveAs return false; No returns
  // true without saving.
  dialogs->answers = {MsgResultET::mrCancelEC, MsgResultET::mrNoEC};
  EXPECT_FALSE(doc.SaveAs(true));
  EXPECT_TRUE(doc.SaveAs(true));
  ASSERT_EQ(dialogs->boxes.size(), 2u);
  EXPECT_EQ(dialogs->boxes[0].text, "Save the changes?");
  EXPECT_EQ(dialogs->boxes[0].caption, "Save changes");
  EXPECT_EQ(dialogs->boxes[0].buttons, MsgButtonsET::mbYesNoCancelEC);
  EXPECT_EQ(dialogs->boxes[0].icon, MsgIconET::miQuestionEC);
  EXPECT_TRUE(dialogs->fileRequests.empty());
  // Neither answer saved anything, so the document stays modified and no file dialog was
  // requested.
  EXPECT_TRUE(doc.IsModified());

  // Yes: the save dialog starts with the document's name; cancelled there.
  dialogs->answers = {MsgResultET::mrYesEC};
  EXPECT_FALSE(doc.SaveAs(true));
  ASSERT_EQ(dialogs->fileRequests.size(), 1u);
  const FileDialogRequestT &req = dialogs->fileRequests[0];
  EXPECT_TRUE(req.save);
  EXPECT_TRUE(req.overwritePrompt);
  EXPECT_EQ(req.fileName, (dir / "start.qbv").string());
  EXPECT_EQ(req.defaultExt, "qbv");
  EXPECT_EQ(req.filterIndex, 0);
  EXPECT_EQ(typeChanges, 1);

  // Without the question the dialog always shows; the chosen file is written.
  const std::string chosen = (dir / "sub" / "mine.qbv").string();
  fs::create_directories(dir / "sub");
  // The answer picks the file with index 1. The assertions below show the dialog keeps it as
  // filterIndex 2 and remembers the folder with a trailing slash.
  dialogs->fileAnswers = {FileDialogResultT{{chosen}, 1}};
  EXPECT_TRUE(doc.SaveAs(false));
  EXPECT_EQ(doc.FileName(), chosen);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(ReadFileBytes(chosen).size(), 16u);
  EXPECT_EQ(doc.SaveDialog().initialDir, (dir / "sub").string() + "/");  // remembered
  EXPECT_EQ(doc.SaveDialog().filterIndex, 2);

  // Open: the dialog starts in the document's folder with its name.
  WriteFileBytes(dir / "other.qbv", std::string(16, 'z'));
  WriteFileBytes(dir / "bad.qbv", "short");
  doc.SetByte(0x100, 2);
  dialogs->answers = {MsgResultET::mrCancelEC};
  // The modified document makes Open ask the save question first. Cancel stops before any file
  // dialog, so the request count stays at 2.
  EXPECT_FALSE(doc.Open(true));  // the save question was cancelled
  EXPECT_EQ(dialogs->fileRequests.size(), 2u);

  // One file answer for each of the next two Open calls. The first file is too short for the
  // image.
  dialogs->fileAnswers = {FileDialogResultT{{(dir / "bad.qbv").string()}, 0},
                          FileDialogResultT{{(dir / "other.qbv").string()}, 0}};
  // Loading the 5-byte file throws, and the name and modified state stay as they were.
  EXPECT_THROW(doc.Open(false), EInstError);
  EXPECT_EQ(doc.FileName(), chosen);
  EXPECT_TRUE(doc.IsModified());
  const FileDialogRequestT &open = dialogs->fileRequests.back();
  EXPECT_FALSE(open.save);
  EXPECT_TRUE(open.mustExist);
  EXPECT_EQ(open.fileName, chosen);
  // The open dialog starts in the folder remembered by the last save.
  EXPECT_EQ(open.initialDir, (dir / "sub").string() + "/");

  // The second answer is a 16-byte file, which loads and replaces the name.
  EXPECT_TRUE(doc.Open(false));
  EXPECT_EQ(doc.FileName(), (dir / "other.qbv").string());
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.GetByte(0x100), 'z');
}

TEST(InstBase, BaseOperationsAndDialogsWithoutAnImage) {
  qbtest::ScopedRecordingDialogs dialogs;
  // The base document has no image: sending and receiving return false, Open takes the chosen name
  // but returns false, and SaveAs takes the name and returns true.
  InstBaseCT doc;
  EXPECT_FALSE(doc.SendToInstrument("COM1"));
  EXPECT_FALSE(doc.ReceiveFromInstrument("COM1"));
  dialogs->fileAnswers = {FileDialogResultT{{"/tmp/x.vw5"}, 0}};
  EXPECT_FALSE(doc.Open(false));  // the base reads nothing
  EXPECT_EQ(doc.FileName(), "/tmp/x.vw5");
  // Without an image, the modified state is only the flag that is set here.
  doc.SetModified(true);
  EXPECT_TRUE(doc.IsModified());
  dialogs->fileAnswers = {FileDialogResultT{{"/tmp/y.vw5"}, 0}};
  EXPECT_TRUE(doc.SaveAs(false));
  EXPECT_EQ(doc.FileName(), "/tmp/y.vw5");
}

TEST(InstBaseDialogs, FoldersAndFiltersRoundTripThroughTheSettings) {
  // A temporary home directory for the settings store while the test runs.
  qbtest::TempHome home;
  const std::string key = "Software\\Velmar\\Quillbar\\Vario\\Service";
  InstServiceDataCT written;
  written.OpenDialog().initialDir = "/data/Config/";
  written.OpenDialog().filterIndex = 2;
  written.SaveDialog().initialDir = "/data/Out/";
  written.SaveDialog().filterIndex = 3;
  written.SaveDialogSettings(key);
  // Reads the raw stored values back. The filter index is stored as text.
  RegStoreCT store(key);
  EXPECT_EQ(store.Read("", "OpenDir"), "/data/Config/");
  EXPECT_EQ(store.Read("", "SaveFilter"), "3");

  InstServiceDataCT read;
  read.LoadDialogSettings(key);
  EXPECT_EQ(read.OpenDialog().initialDir, "/data/Config/");
  EXPECT_EQ(read.OpenDialog().filterIndex, 2);
  EXPECT_EQ(read.SaveDialog().initialDir, "/data/Out/");
  EXPECT_EQ(read.SaveDialog().filterIndex, 3);

  // A missing open filter ends the reading: the save dialog keeps its defaults.
  store.DeleteValue("", "OpenFilter");
  InstServiceDataCT partial;
  partial.SaveDialog().initialDir = "/default/";
  partial.LoadDialogSettings(key);
  EXPECT_EQ(partial.OpenDialog().initialDir, "/data/Config/");
  // The open folder read before the gap stays, while the open filter and everything for the save
  // dialog keep their defaults of 1 and "/default/".
  EXPECT_EQ(partial.OpenDialog().filterIndex, 1);
  EXPECT_EQ(partial.SaveDialog().initialDir, "/default/");
  EXPECT_EQ(partial.SaveDialog().filterIndex, 1);

  // A filter that is no number ends it the same way.
  store.Write("", "OpenFilter", "two");
  InstServiceDataCT garbage;
  garbage.LoadDialogSettings(key);
  EXPECT_EQ(garbage.OpenDialog().filterIndex, 1);
  // The save folder was never read, so it keeps its empty default.
  EXPECT_EQ(garbage.SaveDialog().initialDir, "");

  // Keys that are missing or no program key read nothing and fail silently.
  for (const char *other : {"Software\\Velmar\\Quillbar\\Nothing", "Nonsense", ""}) {
    InstServiceDataCT none;
    none.LoadDialogSettings(other);
    EXPECT_EQ(none.OpenDialog().initialDir, "") << other;
    // Writing to the "Nonsense" key or the empty key must not throw.
    EXPECT_NO_THROW(none.SaveDialogSettings(other == std::string("Nonsense") ? other : "")) << other;
  }
}

TEST(InstServiceData, XmlTextLoadAndSave) {
  qbtest::TempDir dir;
  InstServiceDataCT doc;
  // Defaults of a service document: the fsx extension and filter, filter index 1, and an empty
  // DATA root.
  EXPECT_EQ(doc.OpenDialog().defaultExt, "fsx");
  EXPECT_EQ(doc.SaveDialog().filter, "Instrument Factory Settings (*.fsx)|*.fsx");
  EXPECT_EQ(doc.SaveDialog().filterIndex, 1);
  EXPECT_STREQ(doc.Document().DocumentElement().name(), "DATA");
  EXPECT_FALSE(doc.IsModified());

  // The text is parsed and replaces the document, which marks it modified. On the way back out,
  // the writer puts a space before "/>".
  doc.SetXmlText("<DATA><Pilot name=\"Anna\"/></DATA>");
  EXPECT_TRUE(doc.IsModified());
  EXPECT_NE(doc.GetXmlText().find("<Pilot name=\"Anna\" />"), std::string::npos);

  doc.SetModified(false);
  try {
    // Malformed text throws EInstError and leaves the document, its content and the flag
    // unchanged.
    doc.SetXmlText("<DATA><Pilot></DATA>");
    FAIL() << "bad XML accepted";
  } catch (const EInstError &) {
  }
  EXPECT_FALSE(doc.IsModified());
  EXPECT_NE(doc.GetXmlText().find("Anna"), std::string::npos);

  // A file in another encoding is read by its declaration and held as UTF-8.
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<DATA><Place name=\"Z\xFCrich\"/></DATA>\n";
  WriteFileBytes(dir / "factory.fsx", latin1);
  doc.SetModified(true);
  EXPECT_TRUE(doc.LoadFromFile((dir / "factory.fsx").string()));
  EXPECT_FALSE(doc.IsModified());
  EXPECT_STREQ(doc.Document().DocumentElement().child("Place").attribute("name").value(), "Z\xC3\xBCrich");

  // Saving keeps the modified flag; the copy reads back the same.
  doc.SetModified(true);
  // Unlike image documents, saving keeps the modified flag set; only the name follows the file.
  doc.SaveToFile((dir / "copy.fsx").string());
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.FileName(), (dir / "copy.fsx").string());
  InstServiceDataCT copy;
  copy.LoadFromFile((dir / "copy.fsx").string());
  EXPECT_STREQ(copy.Document().DocumentElement().child("Place").attribute("name").value(), "Z\xC3\xBCrich");

  // Failed loads and saves leave the document; the user reads what failed
  // and where in the program's language, with the parser's own words.
  WriteFileBytes(dir / "broken.fsx", "<DATA>\n  <Pilot>\n</DATA>\n");
  const std::string broken = (dir / "broken.fsx").string();
  const std::string nowhere = (dir / "nowhere" / "x.fsx").string();
  const struct {
    const char *module;
    std::string text, load, save;
  } rows[] = {
      {"QBWResEN.lng", "The text is no well-formed XML document (line 1, column 16): Start-end tags mismatch.",
       "Error loading the file '" + broken +
           "'.\nThe file is no well-formed XML document (line 3, column 3): Start-end tags mismatch.",
       "The file '" + nowhere + "' cannot be written: the folder to write into does not exist."},
      {"QBWResGE.lng", "Der Text ist kein wohlgeformtes XML-Dokument (Zeile 1, Spalte 16): Start-end tags mismatch.",
       "Fehler beim Laden der Datei '" + broken +
           "'.\nDie Datei ist kein wohlgeformtes XML-Dokument (Zeile 3, Spalte 3): Start-end tags mismatch.",
       "Die Datei '" + nowhere +
           "' kann nicht geschrieben werden: der Ordner, in den geschrieben werden soll, ist nicht vorhanden."},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.module);
    qbtest::ScopedShippedLanguage language(r.module);
    // Returns the caught message, or "no error" when the call did not throw, so every failure is
    // compared as a string.
    const auto failure = [](const std::function<void()> &call) {
      try {
        call();
      } catch (const EInstError &e) {
        return std::string(e.what());
      }
      return std::string("no error");
    };
    EXPECT_EQ(failure([&] { doc.SetXmlText("<DATA><Pilot></DATA>"); }), r.text);
    EXPECT_EQ(failure([&] { doc.LoadFromFile(broken); }), r.load);
    EXPECT_EQ(failure([&] { doc.SaveToFile(nowhere); }), r.save);
  }
  // After all the failures, the name, the flag and the content are still those from the copy save.
  EXPECT_THROW(doc.LoadFromFile((dir / "missing.fsx").string()), EInstError);
  EXPECT_EQ(doc.FileName(), (dir / "copy.fsx").string());
  EXPECT_TRUE(doc.IsModified());
  EXPECT_NE(doc.GetXmlText().find("Place"), std::string::npos);
}

}  // namespace
