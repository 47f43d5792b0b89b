/*
 * Checks the settings store and the state loaded from it. Each test writes a JSON file in a
 * temporary folder, opens a UserDefaults over it, loads a LumenoObject from that store, and
 * compares what the object reports with what was written. The store's handling of damaged,
 * unreadable and blocked files, the file and folder modes it sets, and the exactness of stored
 * numbers are all driven through the real file system. A helper makes the superuser obey file
 * modes, so those cases also hold under root. The language tables, the change signal, the OCR
 * mode's raw values and the notification center's delivery rules are checked separately.
 */
#include "LanguageTables.h"
#include "LumenoObject.h"
#include "NotificationCenter.h"
#include "NotificationNames.h"
#include "Settings.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace lumeno;

namespace {

// While it lives, the process obeys file modes as any user's would: the superuser's right to
// read and write past them is out of its effective set (and comes back after), so that a test
// of an unreadable file means the same when the tests run as root.
class FileModesObeyed
{
public:
    // Reads the current capability sets first; if that call fails, the object stays inactive and
    // the destructor restores nothing.
    FileModesObeyed()
    {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        // Version 3 of the capability call works on two 32-bit words. Both rights dropped here are
        // in the first word, so only that word changes, and only in the effective set; the
        // permitted set still holds them, which lets the destructor raise them again.
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        // The object is active only if the lowered set took effect; a caller that needs file modes
        // obeyed must check active() before relying on it.
        m_active = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    // Puts back the saved sets only when they were changed, so a failed constructor leaves the
    // process as it found it.
    ~FileModesObeyed()
    {
        if (m_active)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    // Not copyable, since a copy would restore the saved sets a second time.
    FileModesObeyed(const FileModesObeyed &) = delete;
    FileModesObeyed &operator=(const FileModesObeyed &) = delete;
    bool active() const { return m_active; }

private:
    // A pid of 0 in the header names the calling thread, so the sets read and written are this
    // thread's own.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_active = false;
};

// Each test gets its own temporary folder, so the store file starts absent and is removed with the
// fixture.
class StoreTest : public ::testing::Test
{
protected:
    // The file sits one folder down, in conf, so writing it also makes the store create that
    // folder.
    QString path() const { return m_dir.path() + "/conf/defaults.json"; }

    // Makes the folder owner-only, as the store itself does, then writes the raw bytes, which may
    // be damaged JSON on purpose. A failed open stops only this helper, because ASSERT returns
    // from the function it is in, not from the test.
    void writeFile(const QByteArray &bytes)
    {
        QDir().mkdir(QFileInfo(path()).absolutePath(),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void writeJson(const QJsonObject &object) { writeFile(QJsonDocument(object).toJson()); }

    // Keeps only the nine permission bits so the result compares directly with 0600 or 0700. A
    // failed stat is reported with the file name, and the zeroed struct then gives 0.
    static unsigned mode(const QString &file)
    {
        struct stat status
        {
        };
        EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0) << file.toStdString();
        return status.st_mode & 0777;
    }

    QTemporaryDir m_dir;
};

// With no file, each getter falls back to its default: code ENG, names English, target en, key
// code 14 with no modifier flags, and OCR mode baidu. Reading must not create the file.
TEST_F(StoreTest, EmptyStoreGivesTheDefaults)
{
    const UserDefaults store(path());
    const LumenoObject object(store);
    EXPECT_EQ(object.selectedLanCode(), "ENG");
    EXPECT_EQ(object.selectedLanName(), "English");
    EXPECT_EQ(object.selectedTranslateName(), "English");
    EXPECT_EQ(object.translateTargetCode(), "en");
    EXPECT_EQ(object.hotKey(), QString::fromUtf8("\xE2\x87\xA7\xE2\x8C\x98"
                                                 "E"));
    EXPECT_EQ(object.hotKey().toUtf8().size(), 7);
    EXPECT_EQ(object.modifierFlags(), 0u);
    EXPECT_EQ(object.eventCharacters(), "E");
    EXPECT_EQ(object.keyCode(), 14u);
    EXPECT_EQ(object.googleAPIKey(), "");
    EXPECT_FALSE(object.whetherToSavePNG());
    EXPECT_FALSE(object.whetherToSavePDF());
    EXPECT_EQ(object.savePNGUrl(), "");
    EXPECT_EQ(object.savePDFUrl(), "");
    EXPECT_EQ(object.ocrModeType(), OcrModeType::baidu);
    EXPECT_FALSE(object.editHotKey());
    EXPECT_FALSE(object.currentHotKeyRef().has_value());
    EXPECT_FALSE(QFile::exists(path())) << "reading must not create the file";
}

// An empty stored text counts as stored and wins over the default, and texts come back byte for
// byte, trailing blank included. A number under a text key comes back as its digits, so 42 reads
// as "42".
TEST_F(StoreTest, StoredTextsAreTakenAsTheyAreAndNumbersAsTheirText)
{
    writeJson({{"LanguageCode", ""},
               {"LanguageName", "Japanese"},
               {"TranslateName", "German "},
               {"TranslateCode", 42},
               {"hotKey", "\u2303\u2325K"},
               {"eventCharacters", "K"},
               {"GoogleAPIKey", "abc def"}});
    const UserDefaults store(path());
    const LumenoObject object(store);
    EXPECT_EQ(object.selectedLanCode(), "") << "an empty stored text is no absent one";
    EXPECT_EQ(object.selectedLanName(), "Japanese");
    EXPECT_EQ(object.selectedTranslateName(), "German ");
    EXPECT_EQ(object.translateTargetCode(), "42");
    EXPECT_EQ(object.hotKey(), QString::fromUtf8("\u2303\u2325K"));
    EXPECT_EQ(object.eventCharacters(), "K");
    EXPECT_EQ(object.googleAPIKey(), "abc def");
}

// A text key that holds a boolean, an object or null is treated as absent, so each getter gives
// its default.
TEST_F(StoreTest, TextKeysHoldingOtherValuesFallBackToTheDefault)
{
    writeJson({{"LanguageCode", true}, {"LanguageName", QJsonObject{}}, {"hotKey", QJsonValue()}});
    const UserDefaults store(path());
    const LumenoObject object(store);
    EXPECT_EQ(object.selectedLanCode(), "ENG");
    EXPECT_EQ(object.selectedLanName(), "English");
    EXPECT_EQ(object.hotKey(), QString::fromUtf8("\u21E7\u2318E"));
}

// One row of the number table: what is written under keyCode and ModifierFlags, and what each
// getter must return. A refused keyCode falls back to 14 and a refused ModifierFlags to 0.
struct NumberCase
{
    const char *name;
    QJsonValue keyCode;
    quint32 expectedKeyCode;
    QJsonValue modifierFlags;
    quint64 expectedFlags;
};

// Prints only the row's name in failure messages.
void PrintTo(const NumberCase &c, std::ostream *os)
{
    *os << c.name;
}

class NumberLoading : public StoreTest, public ::testing::WithParamInterface<NumberCase>
{
};

// keyCode takes only whole numbers in 0..4294967295: -1 and 4294967296 give 14, while 4294967295
// is kept. A whole double such as 15.0 counts, but 1.5, the text "20" and true do not. The flags
// are 64-bit, so 1 << 62 is kept, while 2^64 as a double is out of range and gives 0.
TEST_P(NumberLoading, OnlyExactlyConvertibleNumbersAreTaken)
{
    const NumberCase &c = GetParam();
    writeJson({{"keyCode", c.keyCode}, {"ModifierFlags", c.modifierFlags}});
    const UserDefaults store(path());
    const LumenoObject object(store);
    EXPECT_EQ(object.keyCode(), c.expectedKeyCode);
    EXPECT_EQ(object.modifierFlags(), c.expectedFlags);
}

// The lambda turns each row's name into the test name suffix.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberLoading,
    ::testing::Values(
        NumberCase{"plain", 3, 3, 1179914, 1179914}, NumberCase{"negative", -1, 14, -1, 0},
        NumberCase{"justTooLarge", qint64(4294967296), 14, 0, 0},
        NumberCase{"largest", qint64(4294967295), 4294967295u, qint64(1) << 62, quint64(1) << 62},
        NumberCase{"text", "20", 14, "1048576", 0}, NumberCase{"wholeDouble", 15.0, 15, 256.0, 256},
        NumberCase{"fraction", 1.5, 14, 0.25, 0}, NumberCase{"boolean", true, 14, true, 0},
        NumberCase{"twoToThe64", 18446744073709551616.0, 14, 18446744073709551616.0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// OCR mode and the save settings live only for one run. Stored values for them are ignored at
// load, and setters on one object do not reach a second object loaded from the same store.
TEST_F(StoreTest, SessionOnlyFieldsAreNeverLoaded)
{
    writeJson({{"ocrModeType", 1}, {"whetherToSavePNG", true}, {"savePNGUrl", "/tmp/1.png"}});
    const UserDefaults store(path());
    LumenoObject shell(store);
    shell.setOcrModeType(OcrModeType::google);
    shell.setWhetherToSavePNG(true);
    const LumenoObject fresh(store);
    EXPECT_EQ(fresh.ocrModeType(), OcrModeType::baidu);
    EXPECT_FALSE(fresh.whetherToSavePNG());
    EXPECT_EQ(fresh.savePNGUrl(), "");
}

// The inner block ends the first store's life before a new store reads the same file. 0 must still
// be a JSON number, TranslateCode must still be text, and a key that was set and then removed must
// be gone.
TEST_F(StoreTest, WritesSurviveAReloadAndKeepTheirTypes)
{
    {
        UserDefaults store(path());
        ASSERT_TRUE(store.setValue(Settings::keyCode.key, 0).ok);
        ASSERT_TRUE(store.setValue(Settings::TranslateCode.key, "jp").ok);
        ASSERT_TRUE(store.setValue(Settings::MainPopover.key, "1").ok);
        ASSERT_TRUE(store.removeObject(Settings::MainPopover.key).ok);
    }
    const UserDefaults store(path());
    EXPECT_TRUE(store.objectForKey("keyCode")->isDouble());
    EXPECT_EQ(LumenoObject(store).keyCode(), 0u);
    EXPECT_EQ(store.stringForKey("TranslateCode"), "jp");
    EXPECT_FALSE(store.objectForKey("MainPopover").has_value());
}

// The store can hold the API key, so it writes the file as 0600 and the folder it made as 0700.
TEST_F(StoreTest, SettingsFilesArePrivateToTheUser)
{
    UserDefaults store(path());
    ASSERT_TRUE(store.setValue(Settings::GoogleAPIKey.key, "secret").ok);
    struct stat file
    {
    }, folder{};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &file), 0);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(path()).absolutePath()).constData(), &folder), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

// Both unparsable bytes and valid JSON that is not an object count as damaged. The store starts
// from defaults, renames the file to defaults.json.damaged-<suffix> with its bytes unchanged, and
// can write a fresh file afterwards.
TEST_F(StoreTest, ADamagedFileIsMovedAsideNotLost)
{
    const QByteArray damaged = "{\"keyCode\": 3,, \"hotKey\"";
    for (const QByteArray &bytes : {damaged, QByteArray("[1, 2]")}) {
        SCOPED_TRACE(bytes.toStdString());
        writeFile(bytes);
        UserDefaults store(path());
        EXPECT_EQ(LumenoObject(store).keyCode(), 14u);
        EXPECT_FALSE(QFile::exists(path()));
        const QStringList aside =
            QDir(QFileInfo(path()).absolutePath()).entryList({"defaults.json.damaged-*"});
        ASSERT_FALSE(aside.isEmpty());
        bool kept = false;
        // The copy left by the first pass stays in the folder, so this loop looks for the bytes in
        // every moved-aside file, not only the first one listed.
        for (const QString &name : aside) {
            QFile file(QFileInfo(path()).absolutePath() + "/" + name);
            file.open(QIODevice::ReadOnly);
            kept = kept || file.readAll() == bytes;
        }
        EXPECT_TRUE(kept) << "the damaged bytes must survive";
        EXPECT_TRUE(store.setValue("keyCode", 7).ok) << "the store works again after the move";
        // Clears the freshly written file so the next pass starts with only its own bytes at the
        // path.
        QFile::remove(path());
    }
}

// stored tells whether store() must accept the value; a refused value must leave the setting at
// its default.
struct RoundTripCase
{
    const char *name;
    quint64 value;
    bool stored;
};

void PrintTo(const RoundTripCase &c, std::ostream *out)
{
    *out << c.name;
}

class UnsignedRoundTrip : public StoreTest, public ::testing::WithParamInterface<RoundTripCase>
{
};

// Numbers travel as JSON numbers. A value that fits qint64, up to 2^63 - 1, comes back exactly.
// Above that, only values a double holds exactly are taken: doubles near 2^63 lie 2048 apart, so
// 2^63 and 2^63 + 2048 are kept, while 2^63 + 1 and the largest quint64 are refused.
TEST_P(UnsignedRoundTrip, AStoredNumberLoadsBackExactlyOrIsRefused)
{
    // The default 7 is not any value in the table, so a refused value shows up after reload as 7
    // rather than as a stored value.
    const Setting<quint64> flags{"ModifierFlags", 7};
    {
        UserDefaults defaults(path());
        const Result stored = store(defaults, flags, GetParam().value);
        EXPECT_EQ(stored.ok, GetParam().stored) << stored.why.toStdString();
    }
    const UserDefaults reloaded(path());
    EXPECT_EQ(load(reloaded, flags), GetParam().stored ? GetParam().value : 7u);
    EXPECT_TRUE(!GetParam().stored || reloaded.objectForKey("ModifierFlags")->isDouble())
        << "stored as a number, not as text";
}

INSTANTIATE_TEST_SUITE_P(
    Values, UnsignedRoundTrip,
    ::testing::Values(RoundTripCase{"zero", 0, true},
                      RoundTripCase{"twoTo63", quint64(1) << 63, true},
                      RoundTripCase{"largestJsonInteger", (quint64(1) << 63) - 1, true},
                      RoundTripCase{"aboveTwoTo63Exactly", (quint64(1) << 63) + 2048, true},
                      RoundTripCase{"aboveTwoTo63Inexactly", (quint64(1) << 63) + 1, false},
                      RoundTripCase{"largest", ~quint64(0), false}),
    [](const auto &info) { return std::string(info.param.name); });

// A folder at the file's path cannot be opened as a file. The store says so on stdout and starts
// from defaults. It then refuses writes with a reason, leaves the folder in place, and moves
// nothing aside.
TEST_F(StoreTest, AFileThatCannotBeOpenedIsKeptAndNeverOverwritten)
{
    // A folder in the file's place cannot be opened, not even by the superuser who runs CI.
    ASSERT_TRUE(QDir().mkpath(path()));
    testing::internal::CaptureStdout();
    UserDefaults store(path());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(LumenoObject(store).keyCode(), 14u);
    EXPECT_NE(printed.find("could not be read"), std::string::npos) << printed;
    EXPECT_NE(printed.find("started from defaults for this run"), std::string::npos) << printed;
    const Result written = store.setValue("keyCode", 3);
    EXPECT_FALSE(written.ok);
    EXPECT_FALSE(written.why.isEmpty());
    EXPECT_TRUE(QFileInfo(path()).isDir()) << "left in place";
    EXPECT_TRUE(QDir(QFileInfo(path()).absolutePath()).entryList({"*.damaged-*"}).isEmpty());
}

// A file the process cannot read is not treated as damaged. The store starts from defaults and
// refuses writes that would replace the unread settings. Once read rights are back, the stored 3
// loads again.
TEST_F(StoreTest, AFileWithoutReadPermissionIsKeptWithTheSettingsInIt)
{
    writeJson({{"keyCode", 3}});
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::WriteOwner));
    {
        const FileModesObeyed modes;
        // Root would otherwise read past the mode, and the test would prove nothing, so it is
        // skipped when the rights cannot be dropped.
        if (!modes.active() && ::geteuid() == 0)
            GTEST_SKIP() << "the superuser cannot give up its right to read past file modes here";
        UserDefaults store(path());
        EXPECT_EQ(LumenoObject(store).keyCode(), 14u);
        EXPECT_FALSE(store.setValue("keyCode", 5).ok);
    }
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(LumenoObject(UserDefaults(path())).keyCode(), 3u) << "nothing was lost";
}

// The damaged file was readable by group and others, yet the renamed copy must be 0600, since it
// can hold the API key.
TEST_F(StoreTest, TheMovedAsideCopyIsPrivateWhateverModeTheFileHad)
{
    writeFile("{\"GoogleAPIKey\": \"secret\",,");
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const UserDefaults store(path());
    const QDir folder(QFileInfo(path()).absolutePath());
    const QStringList aside = folder.entryList({"defaults.json.damaged-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(mode(folder.filePath(aside[0])), 0600u);
}

// Each folder the store creates along a missing path gets 0700. An existing folder with a wider
// mode keeps its 0755 and draws a warning. Opening a store in an owner-only folder prints nothing.
TEST_F(StoreTest, FoldersItMakesArePrivateAndOthersAreLeftAsTheyAreWithAWarning)
{
    const QString nested = m_dir.path() + "/made/by/us/defaults.json";
    {
        UserDefaults store(nested);
        ASSERT_TRUE(store.setValue("keyCode", 1).ok);
    }
    for (const QString &level : QStringList{"/made", "/made/by", "/made/by/us"})
        EXPECT_EQ(mode(m_dir.path() + level), 0700u) << level.toStdString();

    const QString shared = m_dir.path() + "/shared";
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther;
    ASSERT_TRUE(QDir().mkdir(shared, open));
    testing::internal::CaptureStdout();
    UserDefaults store(shared + "/defaults.json");
    ASSERT_TRUE(store.setValue("keyCode", 1).ok);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(mode(shared), 0755u) << "an existing folder is kept";
    EXPECT_NE(printed.find("can be read by other users"), std::string::npos) << printed;

    testing::internal::CaptureStdout();
    const UserDefaults again(nested);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a private folder says nothing";
}

// The code table has 27 entries and the other three tables 26. Names are kept exactly as listed,
// including trailing blanks such as "German ".
TEST(LanguageTablesTest, TablesHoldTheirEntriesInOrder)
{
    using namespace LanguageTables;
    ASSERT_EQ(languageCodeArray().size(), 27);
    ASSERT_EQ(translateTargetArray().size(), 26);
    ASSERT_EQ(languageArray().size(), 26);
    ASSERT_EQ(ocrCodeForLanguage().size(), 26);
    EXPECT_EQ(languageCodeArray().at(6), "POR");
    EXPECT_EQ(languageCodeArray().last(), "VIE");
    EXPECT_EQ(languageArray().at(10), "German ");
    EXPECT_EQ(languageArray().at(24), "Chinese-Traditional ");
    EXPECT_EQ(translateTargetArray().at(24), "cht");
}

// ocrCodeForLanguage runs parallel to languageArray by index. Only the first six entries are
// compared with languageCodeArray by position; the rest are reached through the index of their
// name, and all 26 codes must be distinct.
TEST(LanguageTablesTest, EachNameStoresItsOwnLanguagesCode)
{
    using namespace LanguageTables;
    const QStringList &names = languageArray();
    const QStringList &codes = ocrCodeForLanguage();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(codes.at(i), languageCodeArray().at(i)) << i;
    EXPECT_EQ(codes.at(names.indexOf("Thailand")), "THA");
    EXPECT_EQ(codes.at(names.indexOf("Arabic")), "ARA");
    EXPECT_EQ(codes.at(names.indexOf("Portuguese")), "POR");
    EXPECT_EQ(codes.at(names.indexOf("German ")), "GER");
    EXPECT_EQ(codes.at(names.indexOf("Chinese-Traditional ")), "CHN_TRA");
    EXPECT_EQ(codes.at(names.indexOf("Vietnamese")), "VIE");
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), 26) << "no two names share a code";
}

// The lambda connected before the spy reads the getter while the signal runs, so seeing "jp" shows
// the value is stored before the signal is emitted. The second, equal set emits nothing.
TEST(LumenoObjectTest, SetterSignalsAfterStoringAndOnlyOnChange)
{
    QTemporaryDir dir;
    const UserDefaults store(dir.path() + "/defaults.json");
    LumenoObject object(store);
    QString seen;
    QObject::connect(&object, &LumenoObject::translateTargetCodeChanged,
                     [&] { seen = object.translateTargetCode(); });
    QSignalSpy spy(&object, &LumenoObject::translateTargetCodeChanged);
    object.setTranslateTargetCode("jp");
    object.setTranslateTargetCode("jp");
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(seen, "jp");
}

// baidu is 0 and google is 1; any other raw number, including -1 and 2, gives no mode.
TEST(OcrModeTypeTest, RawValues)
{
    EXPECT_EQ(rawValue(OcrModeType::baidu), 0);
    EXPECT_EQ(rawValue(OcrModeType::google), 1);
    EXPECT_EQ(ocrModeTypeFromRawValue(1), OcrModeType::google);
    EXPECT_FALSE(ocrModeTypeFromRawValue(2).has_value());
    EXPECT_FALSE(ocrModeTypeFromRawValue(-1).has_value());
}

// A post without user info delivers nullopt, while one with an empty map delivers an empty map. A
// post under another name reaches no observer.
TEST(NotificationCenterTest, AbsentAndEmptyUserInfoDiffer)
{
    NotificationCenter center;
    QObject observer;
    std::vector<std::optional<QVariantMap>> received;
    center.addObserver(&observer, "kNotifyCaptureEnd",
                       [&](const Notification &n) { received.push_back(n.userInfo); });
    center.post("kNotifyCaptureEnd");
    center.post("kNotifyCaptureEnd", {}, QVariantMap{});
    center.post("other");
    ASSERT_EQ(received.size(), 2u);
    EXPECT_FALSE(received[0].has_value());
    ASSERT_TRUE(received[1].has_value());
    EXPECT_TRUE(received[1]->isEmpty());
}

// The observer of a destroyed object is skipped. kept is registered before removedDuringPost, so
// its callback removes that observer within the same post; calls would reach 101 if it still ran.
// Removing kept by name then stops all further calls.
TEST(NotificationCenterTest, DestroyedAndRemovedObserversAreNotCalled)
{
    NotificationCenter center;
    int calls = 0;
    auto gone = std::make_unique<QObject>();
    QObject kept;
    QObject removedDuringPost;
    center.addObserver(gone.get(), NotificationNames::OCRViewClosed, [&](auto &) { ++calls; });
    center.addObserver(&kept, NotificationNames::OCRViewClosed, [&](auto &) {
        ++calls;
        center.removeObserver(&removedDuringPost);
    });
    center.addObserver(&removedDuringPost, NotificationNames::OCRViewClosed,
                       [&](auto &) { calls += 100; });
    gone.reset();
    center.post(NotificationNames::OCRViewClosed);
    EXPECT_EQ(calls, 1);
    center.removeObserver(&kept, NotificationNames::OCRViewClosed);
    center.post(NotificationNames::OCRViewClosed);
    EXPECT_EQ(calls, 1);
}

} // namespace
