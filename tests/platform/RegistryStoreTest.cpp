/*
 * Tests platform::RegistryStore, which answers Win32-style registry calls from a registry.reg
 * export in the environment's prefix. The tests read UTF-16LE, REGEDIT4 Windows-1252 and UTF-8
 * exports, and check value types, escapes, continuation lines, deletions, malformed lines and the
 * Wow6432Node view. String data reaches callers in Windows-1252. Writes save the file as UTF-16LE,
 * and a second Environment holding a copy checks that a fresh read returns everything. readValue
 * and setValue open and close one key per call, and tests check openKeyCount for leaked handles.
 * WarningCatcher gathers qWarning output into g_warnings.
 */
#include "platform/RegistryStore.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace {

// Builds the bytes of a UTF-16LE file: the byte-order mark, then each UTF-16 unit with its low
// byte first. A character outside the BMP comes through as its two surrogate units.
QByteArray utf16le(const QString &text)
{
    QByteArray out("\xFF\xFE", 2);
    for (const QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

struct Read
{
    // Starting at -1 means a Read that no call filled in never passes as success.
    std::int32_t rc = -1;
    std::uint32_t type = 0;
    QByteArray data;
};

// Opens HKEY_LOCAL_MACHINE\path, reads one value in full and closes the key again.
Read readValue(const QString &path, const QString &name)
{
    // The first query passes a null buffer to learn only the type and size, as with the Windows
    // call. The second query fills a buffer of that size.
    Read r;
    RegistryStore::Handle key = 0;
    r.rc = RegistryStore::RegOpenKey(HKEY_LOCAL_MACHINE, path, key);
    if (r.rc != ERROR_SUCCESS)
        return r;
    std::uint32_t size = 0;
    r.rc = RegistryStore::RegQueryValueEx(key, name, &r.type, nullptr, &size);
    if (r.rc == ERROR_SUCCESS) {
        // The buffer is prefilled so that any byte the store leaves unwritten differs from the
        // expected data.
        r.data = QByteArray(qsizetype(size), '\x7F');
        r.rc = RegistryStore::RegQueryValueEx(key, name, &r.type,
                                              reinterpret_cast<std::uint8_t *>(r.data.data()), &size);
        // The second query sets size to the bytes actually written, and truncate keeps only those.
        r.data.truncate(size);
    }
    // The close result is checked each time, so a handle the store lost track of fails here.
    EXPECT_EQ(RegistryStore::RegCloseKey(key), ERROR_SUCCESS);
    return r;
}

std::int32_t setValue(const QString &path, const QString &name, std::uint32_t type, const QByteArray &data)
{
    RegistryStore::Handle key = 0;
    // Creates the whole key path if needed. When creation fails, key is still 0, and closing it
    // only returns an error that is ignored.
    std::int32_t rc = RegistryStore::RegCreateKey(HKEY_LOCAL_MACHINE, path, key);
    if (rc == ERROR_SUCCESS)
        rc = RegistryStore::RegSetValueEx(key, name, type,
                                          reinterpret_cast<const std::uint8_t *>(data.constData()),
                                          std::uint32_t(data.size()));
    RegistryStore::RegCloseKey(key);
    return rc;
}

// The static collect has no object to write to, so warnings go to this global. SetUp clears it for
// each test.
QStringList g_warnings;

// Collects the warnings given while it lives.
class WarningCatcher
{
public:
    // Installs collect and keeps the handler it replaced, so the destructor can restore it.
    // Copying is deleted because a copy's destructor would restore the handler a second time.
    WarningCatcher()
        : m_previous(qInstallMessageHandler(&WarningCatcher::collect))
    {
    }
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }
    WarningCatcher(const WarningCatcher &) = delete;
    WarningCatcher &operator=(const WarningCatcher &) = delete;

private:
    static void collect(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // Only warnings are kept. Other messages are dropped, not passed on to the previous
        // handler.
        if (type == QtWarningMsg)
            g_warnings << message;
    }
    QtMessageHandler m_previous;
};

// An export as regedit writes it: UTF-16LE with a byte-order mark and CR LF line ends.
const QString kUnicodeExport = QStringLiteral(
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brunmoor]\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brunmoor\\Morlaine]\r\n"
    "@=\"the default\"\r\n"
    "\"Database\"=\"\\\\\\\\SRV01\\\\Morlaine\\\\\"\r\n"
    "\"SQLDatabase\"=\"Caf\u00e9 \\\"main\\\"\"\r\n"
    "\"Admin\"=dword:00000001\r\n"
    "\"All\"=dword:ffffffff\r\n"
    "\"Expand\"=hex(2):25,00,53,00,59,00,53,00,25,00,00,00\r\n"
    "\"List\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
    "\"Blob\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,18,\\\r\n"
    "  19,1a\r\n"
    "\"Big\"=hex(b):01,00,00,00,00,00,00,80\r\n"
    "\"Pound\"=\"\u00a3 5\"\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Brunmoor\\Morlaine]\r\n"
    "\"Database\"=\"elsewhere\"\r\n"
    "\r\n");

class RegistryStoreTest : public ::testing::Test
{
protected:
    // Clears warnings a previous test left in the global.
    void SetUp() override { g_warnings.clear(); }

    // Declared before env, so it is built first and destroyed last, and it still catches warnings
    // raised while env is torn down.
    WarningCatcher warnings;

    // Writes raw bytes, unlike env.writeRegistry which takes text. Tests use it when the encoding
    // itself is under test.
    void writeBytes(const QByteArray &bytes) const
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // The file the store reads. A second Environment has its own prefix and therefore its own
    // file.
    QString file() const { return env.prefix() + QStringLiteral("/registry.reg"); }

    testsupport::Environment env;
};

// One value check: the name in Latin-1, the expected type and the exact bytes a query returns,
// terminating zeros included.
struct Expected
{
    const char *name;
    std::uint32_t type;
    QByteArray data;
};

TEST_F(RegistryStoreTest, ReadsARegeditUnicodeExport)
{
    // The helper must produce the mark followed by the header's letters in UTF-16LE; otherwise the
    // Unicode path would not be tested at all.
    const QByteArray bytes = utf16le(kUnicodeExport);
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"
                                 "W\0i\0n\0"));
    writeBytes(bytes);

    const QString key = QStringLiteral("SOFTWARE\\Brunmoor\\Morlaine");
    // Strings come back in Windows-1252 with one terminating zero: 'the default' has 11
    // characters, giving 12 bytes. Each doubled backslash in the file becomes one. hex(2) and
    // hex(7) data, UTF-16 in the file, narrow to one byte per unit: 25,00,53,00… becomes %SYS%
    // plus a zero, 6 bytes. The Blob's continuation line is joined on, giving 26 bytes.
    const Expected cases[] = {
        {"", REG_SZ, QByteArray("the default\0", 12)},
        {"Database", REG_SZ, QByteArray("\\\\SRV01\\Morlaine\\\0", 18)},
        {"SQLDatabase", REG_SZ, QByteArray("Caf\xE9 \"main\"\0", 12)},
        {"Admin", REG_DWORD, QByteArray("\x01\0\0\0", 4)},
        {"All", REG_DWORD, QByteArray("\xFF\xFF\xFF\xFF", 4)},
        {"Expand", REG_EXPAND_SZ, QByteArray("%SYS%\0", 6)},
        {"List", REG_MULTI_SZ, QByteArray("a\0b\0\0", 5)},
        {"Blob", REG_BINARY,
         QByteArray(
             "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17"
             "\x18\x19\x1a")},
        {"Big", REG_QWORD, QByteArray("\x01\0\0\0\0\0\0\x80", 8)},
        {"Pound", REG_SZ, QByteArray("\xA3 5\0", 4)},
    };
    for (const Expected &e : cases) {
        SCOPED_TRACE(e.name);
        const Read r = readValue(key, QString::fromLatin1(e.name));
        EXPECT_EQ(r.rc, ERROR_SUCCESS);
        EXPECT_EQ(r.type, e.type);
        // Comparing hex dumps makes a mismatch readable byte by byte in the failure message.
        EXPECT_EQ(r.data.toHex(' '), e.data.toHex(' '));
    }
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join('\n').toStdString();
    // Every readValue closed its key, so no handle is left open.
    EXPECT_EQ(RegistryStore::openKeyCount(), 0);
}

TEST_F(RegistryStoreTest, ReadsARegedit4ExportInWindows1252)
{
    // No mark and a REGEDIT4 header, so every byte, including those in the key name and the value,
    // is read as Windows-1252.
    writeBytes(QByteArray("REGEDIT4\r\n"
                          "\r\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\Caf\xE9]\r\n"
                          "\"Name\"=\"\xA3\x80 \\\\ \\\"q\\\"\"\r\n"
                          "\"Expand\"=hex(2):25,41,25,00\r\n"
                          "\"Admin\"=dword:0000000a\r\n"));

    // The key name holds an accented letter, matched in another case too.
    for (const QString &key :
         {QStringLiteral("Software\\Caf\u00e9"), QStringLiteral("SOFTWARE\\CAF\u00c9")}) {
        SCOPED_TRACE(key.toStdString());
        // The value name is requested in upper case, so value names match regardless of case too.
        const Read name = readValue(key, QStringLiteral("NAME"));
        EXPECT_EQ(name.rc, ERROR_SUCCESS);
        EXPECT_EQ(name.type, REG_SZ);
        // In the file, a doubled backslash gives one backslash and a backslash-quote gives a
        // quote. That leaves 8 characters plus the zero, 9 bytes.
        EXPECT_EQ(name.data, QByteArray("\xA3\x80 \\ \"q\"\0", 9));
    }
    const Read expand = readValue(QStringLiteral("Software\\Caf\u00e9"), QStringLiteral("Expand"));
    EXPECT_EQ(expand.type, REG_EXPAND_SZ);
    // In a REGEDIT4 export, hex(2) data is already one byte per character. So 25,41,25,00 is kept
    // as it stands, 4 bytes.
    EXPECT_EQ(expand.data, QByteArray("%A%\0", 4));
    const Read admin = readValue(QStringLiteral("Software\\Caf\u00e9"), QStringLiteral("Admin"));
    EXPECT_EQ(admin.type, REG_DWORD);
    EXPECT_EQ(admin.data, QByteArray("\x0a\0\0\0", 4));
    EXPECT_TRUE(g_warnings.isEmpty());
}

// Runs the UTF-8 test twice, with and without the three-byte mark, chosen by GetParam.
class Utf8ExportTest : public RegistryStoreTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(Utf8ExportTest, ReadsUtf8WithOrWithoutMark)
{
    const QByteArray text = QStringLiteral("Windows Registry Editor Version 5.00\n\n"
                                           "[HKEY_LOCAL_MACHINE\\Software\\Brunmoor\\Morlaine]\n"
                                           "\"Database\"=\"D:\\\\Caf\u00e9\\\\\"\n")
                                .toUtf8();
    writeBytes(GetParam() ? QByteArray("\xEF\xBB\xBF") + text : text);
    const Read r = readValue(QStringLiteral("Software\\Brunmoor\\Morlaine"), QStringLiteral("Database"));
    EXPECT_EQ(r.rc, ERROR_SUCCESS);
    EXPECT_EQ(r.data, QByteArray("D:\\Caf\xE9\\\0", 9));
    EXPECT_TRUE(g_warnings.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Marks, Utf8ExportTest, ::testing::Bool());

TEST_F(RegistryStoreTest, MalformedLinesGiveOneWarningAndTheRestIsUsed)
{
    // None of the bad dword, the free text or the hex value whose continuation never comes is
    // stored. Still, only one warning appears, naming the file and the first bad line, the dword.
    // The good values before and after the bad lines are kept.
    env.writeRegistry(QStringLiteral("Windows Registry Editor Version 5.00\r\n"
                                     "\r\n"
                                     "[HKEY_LOCAL_MACHINE\\Software\\Brunmoor\\Morlaine]\r\n"
                                     "\"Before\"=\"one\"\r\n"
                                     "\"Broken\"=dword:xyz\r\n"
                                     "this is not a registry line\r\n"
                                     "\"After\"=\"two\"\r\n"
                                     "\"Cut\"=hex:01,02,\\\r\n"));
    const Read before = readValue(QStringLiteral("Software\\Brunmoor\\Morlaine"), QStringLiteral("Before"));
    const Read after = readValue(QStringLiteral("Software\\Brunmoor\\Morlaine"), QStringLiteral("After"));
    const Read broken = readValue(QStringLiteral("Software\\Brunmoor\\Morlaine"), QStringLiteral("Broken"));
    const Read cut = readValue(QStringLiteral("Software\\Brunmoor\\Morlaine"), QStringLiteral("Cut"));

    EXPECT_EQ(before.data, QByteArray("one\0", 4));
    EXPECT_EQ(after.data, QByteArray("two\0", 4));
    // A value whose data cannot be parsed is left out entirely, not stored empty.
    EXPECT_EQ(broken.rc, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(cut.rc, ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(g_warnings.size(), 1) << g_warnings.join('\n').toStdString();
    EXPECT_TRUE(g_warnings.first().contains(file())) << g_warnings.first().toStdString();
    EXPECT_TRUE(g_warnings.first().contains(QStringLiteral("line 5"))) << g_warnings.first().toStdString();
}

TEST_F(RegistryStoreTest, AFileWithoutHeaderIsWarnedAboutAndStillRead)
{
    // The first line is either a key or a line that is neither header nor key; each is one bad
    // line, and only line 1.
    for (const QString &first :
         {QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\X]\n"),
          QStringLiteral("Registry of the office\n[HKEY_LOCAL_MACHINE\\Software\\X]\n")}) {
        SCOPED_TRACE(first.toStdString());
        g_warnings.clear();
        env.writeRegistry(first + QStringLiteral("\"A\"=\"b\"\n"));
        const Read r = readValue(QStringLiteral("Software\\X"), QStringLiteral("A"));
        // In both forms the value under the key is still stored, so a missing header costs only
        // the warning.
        EXPECT_EQ(r.data, QByteArray("b\0", 2));
        ASSERT_EQ(g_warnings.size(), 1);
        EXPECT_TRUE(g_warnings.first().contains(QStringLiteral("line 1:")))
            << g_warnings.first().toStdString();
        // With a single bad line, the warning carries no tally of skipped lines.
        EXPECT_FALSE(g_warnings.first().contains(QStringLiteral("lines skipped")))
            << g_warnings.first().toStdString();
    }
}

TEST_F(RegistryStoreTest, QueryResultsFollowTheWindowsCall)
{
    env.writeRegistry(QStringLiteral("Windows Registry Editor Version 5.00\n\n"
                                     "[HKEY_LOCAL_MACHINE\\Software\\Brunmoor\\Morlaine]\n"
                                     "\"Database\"=\"Server01\"\n"));
    RegistryStore::Handle key = 0;
    // Key path components match regardless of case.
    ASSERT_EQ(
        RegistryStore::RegOpenKey(HKEY_LOCAL_MACHINE, QStringLiteral("software\\BRUNMOOR\\morlaine"), key),
        ERROR_SUCCESS);

    // As with RegQueryValueEx, a buffer that is too small gives ERROR_MORE_DATA but still reports
    // the type and the size needed.
    std::uint8_t small[4] = {};
    std::uint32_t type = 0;
    std::uint32_t size = sizeof small;
    EXPECT_EQ(RegistryStore::RegQueryValueEx(key, QStringLiteral("DATABASE"), &type, small, &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(type, REG_SZ);
    // Server01 is 8 characters plus the terminating zero, 9 bytes.
    EXPECT_EQ(size, 9u);

    size = 0;
    // A null buffer with a non-null size only asks for the size and succeeds. Null for the type is
    // accepted too.
    EXPECT_EQ(RegistryStore::RegQueryValueEx(key, QStringLiteral("database"), nullptr, nullptr, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, 9u);

    std::uint8_t exact[9] = {};
    size = sizeof exact;
    EXPECT_EQ(RegistryStore::RegQueryValueEx(key, QStringLiteral("Database"), &type, exact, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(exact), 9), QByteArray("Server01\0", 9));

    EXPECT_EQ(RegistryStore::RegQueryValueEx(key, QStringLiteral("Missing"), &type, exact, &size),
              ERROR_FILE_NOT_FOUND);
    // An empty name means the key's default value, which this key does not have.
    EXPECT_EQ(RegistryStore::RegQueryValueEx(key, QString(), &type, exact, &size), ERROR_FILE_NOT_FOUND);

    RegistryStore::Handle none = 0;
    EXPECT_EQ(RegistryStore::RegOpenKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Absent"), none),
              ERROR_FILE_NOT_FOUND);
    // A failed open leaves the handle at 0.
    EXPECT_EQ(none, 0);
    // Handle 0 is never an open key.
    EXPECT_EQ(RegistryStore::RegQueryValueEx(0, QStringLiteral("Database"), &type, exact, &size),
              ERROR_INVALID_HANDLE);

    EXPECT_EQ(RegistryStore::RegCloseKey(key), ERROR_SUCCESS);
    // After the close, the handle is refused both for queries and for a second close.
    EXPECT_EQ(RegistryStore::RegQueryValueEx(key, QStringLiteral("Database"), &type, exact, &size),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegistryStore::RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegistryStore::openKeyCount(), 0);
}

TEST_F(RegistryStoreTest, OtherRootsAreEmptyHives)
{
    // The export has a HKEY_CURRENT_USER section, but that root reads as empty and refuses
    // creation. Only HKEY_LOCAL_MACHINE is served from the file.
    writeBytes(utf16le(kUnicodeExport));
    RegistryStore::Handle key = 0;
    EXPECT_EQ(
        RegistryStore::RegOpenKey(HKEY_CURRENT_USER, QStringLiteral("Software\\Brunmoor\\Morlaine"), key),
        ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegistryStore::RegCreateKey(HKEY_CURRENT_USER, QStringLiteral("Software\\New"), key),
              ERROR_ACCESS_DENIED);
    // An empty sub-path opens the root itself and hands back the root's own handle value.
    EXPECT_EQ(RegistryStore::RegOpenKey(HKEY_LOCAL_MACHINE, QString(), key), ERROR_SUCCESS);
    EXPECT_EQ(key, HKEY_LOCAL_MACHINE);
    // A number that is neither a root nor an open key is refused.
    EXPECT_EQ(RegistryStore::RegOpenKey(12345, QStringLiteral("Software"), key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryStoreTest, AMissingFileIsAnEmptyRegistryAndChangesAreReread)
{
    // A missing file gives an empty registry: lookups report not found, not a file error.
    ASSERT_FALSE(QFile::exists(file()));
    EXPECT_EQ(readValue(QStringLiteral("Software\\Brunmoor\\Morlaine"), QStringLiteral("Database")).rc,
              ERROR_FILE_NOT_FOUND);

    env.writeRegistry(
        QStringLiteral("Windows Registry Editor Version 5.00\n\n"
                       "[HKEY_LOCAL_MACHINE\\Software\\Brunmoor\\Morlaine]\n\"Database\"=\"A\"\n"));
    EXPECT_EQ(readValue(QStringLiteral("Software\\Brunmoor\\Morlaine"), QStringLiteral("Database")).data,
              QByteArray("A\0", 2));
    // The file is rewritten with new text, and the next query sees it without any reload call.
    env.writeRegistry(
        QStringLiteral("Windows Registry Editor Version 5.00\n\n"
                       "[HKEY_LOCAL_MACHINE\\Software\\Brunmoor\\Morlaine]\n\"Database\"=\"B\"\n"));
    EXPECT_EQ(readValue(QStringLiteral("Software\\Brunmoor\\Morlaine"), QStringLiteral("Database")).data,
              QByteArray("B\0", 2));
}

TEST_F(RegistryStoreTest, DeletionsInTheFileApply)
{
    // Sections apply in order. [-…] removes the key with all its subkeys, matched regardless of
    // case, and a value listed under that header does not bring the key back. Later, "a"=- removes
    // A from Kept.
    env.writeRegistry(QStringLiteral("Windows Registry Editor Version 5.00\n\n"
                                     "[HKEY_LOCAL_MACHINE\\Software\\Gone\\Deeper]\n\"A\"=\"1\"\n\n"
                                     "[HKEY_LOCAL_MACHINE\\Software\\Kept]\n\"A\"=\"1\"\n\"B\"=\"2\"\n\n"
                                     "[-HKEY_LOCAL_MACHINE\\software\\gone]\n\"Ignored\"=\"x\"\n\n"
                                     "[HKEY_LOCAL_MACHINE\\Software\\Kept]\n\"a\"=-\n"));
    RegistryStore::Handle key = 0;
    EXPECT_EQ(RegistryStore::RegOpenKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Gone"), key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegistryStore::RegOpenKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Gone\\Deeper"), key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(readValue(QStringLiteral("Software\\Kept"), QStringLiteral("A")).rc, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(readValue(QStringLiteral("Software\\Kept"), QStringLiteral("B")).data, QByteArray("2\0", 2));
}

TEST_F(RegistryStoreTest, AWriteIsReadBackByAFreshStore)
{
    writeBytes(utf16le(kUnicodeExport));
    // A long binary value, to check that it survives being written and read back in full.
    const QByteArray longBlob = QByteArray(100, '\x5A');
    // A new key under an existing parent spelled in a different case. Its text holds a non-ASCII
    // byte, a backslash and quotes that the writer must escape.
    EXPECT_EQ(setValue(QStringLiteral("SOFTWARE\\brunmoor\\New Key"), QStringLiteral("Text"), REG_SZ,
                       QByteArray("\xA3 \\ \"x\"\0", 8)),
              ERROR_SUCCESS);
    // Replaces an existing string value with a DWORD under a name in another case. The read-back
    // shows the new type and data.
    EXPECT_EQ(setValue(QStringLiteral("Software\\Brunmoor\\Morlaine"), QStringLiteral("DATABASE"), REG_DWORD,
                       QByteArray("\x0c\0\0\0", 4)),
              ERROR_SUCCESS);
    EXPECT_EQ(setValue(QStringLiteral("Software\\Brunmoor\\Morlaine"), QStringLiteral("LongBlob"), REG_BINARY,
                       longBlob),
              ERROR_SUCCESS);
    // An embedded CR LF must come back intact, although the file itself is split into lines.
    EXPECT_EQ(setValue(QStringLiteral("Software\\Brunmoor\\Morlaine"), QStringLiteral("Lines"), REG_SZ,
                       QByteArray("a\r\nb\0", 5)),
              ERROR_SUCCESS);

    QFile written(file());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // The saved file starts with the mark and the version 5 header in UTF-16LE.
    EXPECT_TRUE(bytes.startsWith(utf16le(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n["))));
    // The mask keeps only Qt's owner, user, group and other permission bits. The file must be
    // readable and writable by its owner and no one else.
    EXPECT_EQ(QFileInfo(file()).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ReadUser | QFileDevice::WriteUser);
    // No file named registry.reg plus a suffix is left behind, so any temporary file used while
    // saving is gone.
    EXPECT_FALSE(
        QDir(env.prefix()).entryList(QDir::Files).join(' ').contains(QStringLiteral("registry.reg.")));

    // A second prefix with a copy of the file makes the store read it afresh.
    testsupport::Environment second;
    ASSERT_TRUE(QFile::copy(file(), second.prefix() + QStringLiteral("/registry.reg")));
    // Every kind of value must read back the same from the file the store wrote: the changed
    // DWORD, escapes, expand string, multi-string, QWORD, the long blob and the CR LF string.
    const Expected cases[] = {
        {"Database", REG_DWORD, QByteArray("\x0c\0\0\0", 4)},
        {"SQLDatabase", REG_SZ, QByteArray("Caf\xE9 \"main\"\0", 12)},
        {"", REG_SZ, QByteArray("the default\0", 12)},
        {"Expand", REG_EXPAND_SZ, QByteArray("%SYS%\0", 6)},
        {"List", REG_MULTI_SZ, QByteArray("a\0b\0\0", 5)},
        {"Big", REG_QWORD, QByteArray("\x01\0\0\0\0\0\0\x80", 8)},
        {"LongBlob", REG_BINARY, longBlob},
        {"Lines", REG_SZ, QByteArray("a\r\nb\0", 5)},
    };
    for (const Expected &e : cases) {
        SCOPED_TRACE(e.name);
        const Read r = readValue(QStringLiteral("Software\\Brunmoor\\Morlaine"), QString::fromLatin1(e.name));
        EXPECT_EQ(r.rc, ERROR_SUCCESS);
        EXPECT_EQ(r.type, e.type);
        EXPECT_EQ(r.data.toHex(' '), e.data.toHex(' '));
    }
    // Value names still match regardless of case after the round trip.
    const Read text = readValue(QStringLiteral("Software\\Brunmoor\\New Key"), QStringLiteral("text"));
    EXPECT_EQ(text.data, QByteArray("\xA3 \\ \"x\"\0", 8));
    // The other root's section is kept in the file, though the program cannot see it.
    QFile copy(second.prefix() + QStringLiteral("/registry.reg"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // mid(2) drops the mark, so the section header's UTF-16LE bytes can be found inside the file.
    EXPECT_TRUE(copy.readAll().contains(
        utf16le(QStringLiteral("[HKEY_CURRENT_USER\\Software\\Brunmoor\\Morlaine]")).mid(2)));
    EXPECT_TRUE(g_warnings.isEmpty());
}

TEST_F(RegistryStoreTest, CreateAndDeleteKeysAndValues)
{
    RegistryStore::Handle key = 0;
    // Creating Software\A\B also creates A, and the first create writes the file.
    ASSERT_EQ(RegistryStore::RegCreateKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\A\\B"), key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegistryStore::RegCloseKey(key), ERROR_SUCCESS);
    ASSERT_TRUE(QFile::exists(file()));

    // A key that still has a subkey cannot be deleted and gives ERROR_ACCESS_DENIED. A leaf can be
    // deleted, named in any case.
    EXPECT_EQ(RegistryStore::RegDeleteKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\A")),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegistryStore::RegDeleteKey(HKEY_LOCAL_MACHINE, QStringLiteral("software\\a\\b")),
              ERROR_SUCCESS);
    // A second delete of the same key finds nothing, and its parent stays.
    EXPECT_EQ(RegistryStore::RegDeleteKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\A\\B")),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegistryStore::RegOpenKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\A"), key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegistryStore::RegCloseKey(key), ERROR_SUCCESS);

    EXPECT_EQ(setValue(QStringLiteral("Software\\A"), QStringLiteral("V"), REG_SZ, QByteArray("x\0", 2)),
              ERROR_SUCCESS);
    ASSERT_EQ(RegistryStore::RegOpenKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\A"), key),
              ERROR_SUCCESS);
    // RegDeleteValue takes an open key and a name in any case. The second delete of the same value
    // fails.
    EXPECT_EQ(RegistryStore::RegDeleteValue(key, QStringLiteral("v")), ERROR_SUCCESS);
    EXPECT_EQ(RegistryStore::RegDeleteValue(key, QStringLiteral("v")), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegistryStore::RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(readValue(QStringLiteral("Software\\A"), QStringLiteral("V")).rc, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegistryStore::openKeyCount(), 0);
}

// Regedit's way of writing a long hex value: 25 bytes on the first line, then lines of two
// blanks and 25 bytes, each but the last ending in ",\".
QString hexLines(const QString &head, const QByteArray &data)
{
    // Each byte becomes two lower-case hex digits. After every 25th byte except the last, the
    // comma is followed by a backslash, CR LF and two blanks. For 26 bytes that gives 25 on the
    // first line and 1 on the second, with no trailing comma.
    QString out = head;
    for (qsizetype i = 0; i < data.size(); ++i) {
        out += QStringLiteral("%1").arg(static_cast<unsigned char>(data.at(i)), 2, 16, QLatin1Char('0'));
        if (i + 1 < data.size())
            out += (i + 1) % 25 == 0 ? QStringLiteral(",\\\r\n  ") : QStringLiteral(",");
    }
    return out + QStringLiteral("\r\n");
}

TEST_F(RegistryStoreTest, ManyValuesAndLongHexValuesAreReadInFullAndWrittenBackInOrder)
{
    // Twenty thousand values and long hex data make a large file, so a read that stops partway
    // would show.
    constexpr int kValues = 20000;
    QByteArray blob;
    // The i/256 term shifts the pattern every 256 bytes, so neighbouring 256-byte blocks differ
    // and a misplaced block fails the comparison.
    for (int i = 0; i < 200000; ++i)
        blob += char((i * 7 + i / 256) & 0xFF);
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                  "[HKEY_LOCAL_MACHINE\\Software\\Big]\r\n");
    // Names are zero-padded to five digits, V00000 to V19999.
    for (int i = 0; i < kValues; ++i)
        text += QStringLiteral("\"V%1\"=\"text %2\"\r\n").arg(i, 5, 10, QLatin1Char('0')).arg(i);
    text += hexLines(QStringLiteral("\"Blob\"=hex:"), blob);
    // In UTF-16LE, each six-byte group is the units a, b and a zero, so after narrowing each
    // repeat becomes ab plus a zero: 3 bytes, 15000 in all.
    text += hexLines(QStringLiteral("\"List\"=hex(7):"), QByteArray("a\0b\0\0\0", 6).repeated(5000));
    // A later section of the same key replaces one value, in another letter case, and deletes one.
    text += QStringLiteral("\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\big]\r\n\"v00002\"=dword:00000007\r\n"
                           "\"V00003\"=-\r\n\"After\"=\"last\"\r\n");
    writeBytes(utf16le(text));

    const QString key = QStringLiteral("Software\\Big");
    // Samples the first, a few inner values and the last, not all 20000.
    for (const int i : {0, 1, 4, 9999, kValues - 1}) {
        const QString name = QStringLiteral("V%1").arg(i, 5, 10, QLatin1Char('0'));
        SCOPED_TRACE(name.toStdString());
        // The expected data is the text plus one zero: 'text 9999' gives 10 bytes.
        EXPECT_EQ(readValue(key, name).data, QStringLiteral("text %1").arg(i).toLatin1() + '\0');
    }
    // The later section's lower-case v00002 replaced the type and data of the existing value.
    const Read replaced = readValue(key, QStringLiteral("V00002"));
    EXPECT_EQ(replaced.type, REG_DWORD);
    EXPECT_EQ(replaced.data, QByteArray("\x07\0\0\0", 4));
    EXPECT_EQ(readValue(key, QStringLiteral("V00003")).rc, ERROR_FILE_NOT_FOUND);
    const Read read = readValue(key, QStringLiteral("Blob"));
    EXPECT_EQ(read.type, REG_BINARY);
    EXPECT_EQ(read.data.size(), blob.size());
    EXPECT_TRUE(read.data == blob);
    // UTF-16 in the file, Windows-1252 to the caller.
    EXPECT_TRUE(readValue(key, QStringLiteral("List")).data == QByteArray("ab\0", 3).repeated(5000));
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join('\n').toStdString();

    // A write keeps the values in the order they were first given, the replaced one in its place.
    ASSERT_EQ(setValue(key, QStringLiteral("New"), REG_SZ, QByteArray("n\0", 2)), ERROR_SUCCESS);
    QFile written(file());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // Skips the two-byte mark and reads the rest as UTF-16 units.
    const QString back =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    // Each expected line must appear after the previous one. V00002 stays in its first place with
    // its first spelling, and After and New come last.
    qsizetype last = -1;
    for (const QString &line :
         {QStringLiteral("\"V00000\"=\"text 0\""), QStringLiteral("\"V00002\"=dword:00000007"),
          QStringLiteral("\"V00004\"=\"text 4\""), QStringLiteral("\"V19999\"=\"text 19999\""),
          QStringLiteral("\"Blob\"=hex:"), QStringLiteral("\"List\"=hex(7):"),
          QStringLiteral("\"After\"=\"last\""), QStringLiteral("\"New\"=\"n\"")}) {
        SCOPED_TRACE(line.toStdString());
        const qsizetype at = back.indexOf(line);
        EXPECT_GT(at, last);
        last = at;
    }
    // The deleted V00003 is not written back.
    EXPECT_FALSE(back.contains(QStringLiteral("\"V00003\"")));
    // And a fresh store reads it all back.
    testsupport::Environment second;
    ASSERT_TRUE(QFile::copy(file(), second.prefix() + QStringLiteral("/registry.reg")));
    // readValue now reads the second prefix, so these values come from the copy.
    EXPECT_TRUE(readValue(key, QStringLiteral("Blob")).data == blob);
    EXPECT_EQ(readValue(key, QStringLiteral("V19999")).data, QByteArray("text 19999\0", 11));
}

TEST_F(RegistryStoreTest, TheFileIsReadOnceUntilItChanges)
{
    env.writeRegistry(
        QStringLiteral("Windows Registry Editor Version 5.00\n\n"
                       "[HKEY_LOCAL_MACHINE\\Software\\Brunmoor\\Morlaine]\n\"Database\"=\"A\"\n"));
    // An export dropped in earlier, as at a usual start.
    const QDateTime earlier = QDateTime::currentDateTime().addSecs(-3600);
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Opening the file ReadWrite leaves its content alone; only the modification time is set
        // back.
        ASSERT_TRUE(f.setFileTime(earlier, QFileDevice::FileModificationTime));
    }
    // fileReads counts loads of the file. Twenty queries on an unchanged file must cost exactly
    // one load.
    const int before = RegistryStore::fileReads();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(readValue(QStringLiteral("Software\\Brunmoor\\Morlaine"), QStringLiteral("Database")).data,
                  QByteArray("A\0", 2));
    EXPECT_EQ(RegistryStore::fileReads() - before, 1);

    // A change of the same size, even one that keeps the old time, is seen.
    env.writeRegistry(
        QStringLiteral("Windows Registry Editor Version 5.00\n\n"
                       "[HKEY_LOCAL_MACHINE\\Software\\Brunmoor\\Morlaine]\n\"Database\"=\"B\"\n"));
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(earlier, QFileDevice::FileModificationTime));
    }
    // A becomes B, so the length is the same, and the time is the same too: size and modification
    // time alone would miss this change.
    EXPECT_EQ(readValue(QStringLiteral("Software\\Brunmoor\\Morlaine"), QStringLiteral("Database")).data,
              QByteArray("B\0", 2));
}

// An export made by a 32-bit program on 64-bit Windows.
struct ViewCase
{
    // The label names the case in test output through PrintTo.
    const char *label;
    const char *sections; // key lines and their values
    const char *expected; // the text read for Database, or nullptr: not found
};

// Makes gtest print a case by its label instead of dumping its fields.
void PrintTo(const ViewCase &c, std::ostream *os)
{
    *os << c.label;
}

class ThirtyTwoBitViewTest : public RegistryStoreTest, public ::testing::WithParamInterface<ViewCase>
{
};

TEST_P(ThirtyTwoBitViewTest, AnAbsentSoftwareKeyIsReadFromWow6432Node)
{
    // Each case supplies its own sections after the Unicode header.
    env.writeRegistry(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n") +
                      QString::fromUtf8(GetParam().sections));
    // A null QByteArray stands for not found; otherwise the expected data is the text plus its
    // zero.
    const QByteArray expected = GetParam().expected ? QByteArray(GetParam().expected) + '\0' : QByteArray();
    const Read direct = readValue(QStringLiteral("Software\\Brunmoor\\Morlaine"), QStringLiteral("Database"));
    EXPECT_EQ(direct.rc, expected.isNull() ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS);
    EXPECT_EQ(direct.data, expected);

    // The same through a key opened above it.
    RegistryStore::Handle software = 0;
    // The relative path opened under SOFTWARE must give the same result as the full path, so the
    // view applies to both.
    ASSERT_EQ(RegistryStore::RegOpenKey(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE"), software),
              ERROR_SUCCESS);
    RegistryStore::Handle key = 0;
    // An open that fails is only acceptable in a case where nothing should be found.
    if (RegistryStore::RegOpenKey(software, QStringLiteral("Brunmoor\\Morlaine"), key) == ERROR_SUCCESS) {
        std::uint8_t data[16] = {};
        std::uint32_t size = sizeof data;
        EXPECT_EQ(RegistryStore::RegQueryValueEx(key, QStringLiteral("Database"), nullptr, data, &size),
                  expected.isNull() ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS);
        if (!expected.isNull()) {
            EXPECT_EQ(QByteArray(reinterpret_cast<char *>(data), size), expected);
        }
        RegistryStore::RegCloseKey(key);
    } else {
        // Failing to open Brunmoor\Morlaine under SOFTWARE is how the not-found cases end up here.
        EXPECT_TRUE(expected.isNull());
    }
    RegistryStore::RegCloseKey(software);
    EXPECT_EQ(RegistryStore::openKeyCount(), 0);
}

// The 32-bit key alone is found, and a plain key beats it. A plain key without the value hides it,
// while a plain parent key alone does not block it. Wow6432Node outside SOFTWARE is not consulted.
// The node name is matched in any case.
INSTANTIATE_TEST_SUITE_P(
    Exports, ThirtyTwoBitViewTest,
    ::testing::Values(
        ViewCase{"only the 32-bit key",
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Brunmoor\\Morlaine]\r\n\"Database\"=\"W\"\r\n",
                 "W"},
        ViewCase{
            "the plain key wins",
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Brunmoor\\Morlaine]\r\n\"Database\"=\"W\"\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brunmoor\\Morlaine]\r\n\"Database\"=\"P\"\r\n",
            "P"},
        ViewCase{
            "a plain key without the value hides the 32-bit one",
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Brunmoor\\Morlaine]\r\n\"Database\"=\"W\"\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brunmoor\\Morlaine]\r\n\"Admin\"=dword:00000001\r\n",
            nullptr},
        ViewCase{"a plain key above is no obstacle",
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brunmoor]\r\n\"Other\"=\"x\"\r\n\r\n"
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Brunmoor\\Morlaine]\r\n\"Database\"=\"W\"\r\n",
                 "W"},
        ViewCase{"only under Software",
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n\r\n"
                 "[HKEY_LOCAL_MACHINE\\WOW6432Node\\Brunmoor\\Morlaine]\r\n\"Database\"=\"W\"\r\n",
                 nullptr}));

TEST_F(RegistryStoreTest, WritesGoWhereAThirtyTwoBitKeyWasFound)
{
    env.writeRegistry(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Brunmoor\\Morlaine]\r\n"
                                     "\"Database\"=\"W\"\r\n"));
    // The write goes to the 32-bit key found for this path, not to a new plain key.
    EXPECT_EQ(setValue(QStringLiteral("Software\\Brunmoor\\Morlaine"), QStringLiteral("Admin"), REG_DWORD,
                       QByteArray("\x01\0\0\0", 4)),
              ERROR_SUCCESS);
    EXPECT_EQ(
        readValue(QStringLiteral("Software\\WOW6432Node\\Brunmoor\\Morlaine"), QStringLiteral("Admin")).data,
        QByteArray("\x01\0\0\0", 4));
    RegistryStore::Handle key = 0;
    EXPECT_EQ(RegistryStore::RegOpenKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Brunmoor"), key),
              ERROR_SUCCESS); // through the 32-bit view
    RegistryStore::RegCloseKey(key);
    QFile written(file());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // No plain SOFTWARE section was written. mid(2) drops the mark from the bytes searched for.
    EXPECT_FALSE(written.readAll().contains(
        utf16le(QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brunmoor")).mid(2)));
}

} // namespace
