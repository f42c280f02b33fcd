/*
 * Tests the Registry class against the registry store that testsupport::Environment fills from
 * regedit-style export text. The first group checks that a missing root or path raises a numbered
 * QelError with source "Registry Class" before the store is touched. The middle groups check how
 * stored texts, signed numbers and other types read back, and how written values turn into DWORD
 * or text entries. The last group checks that store failures on keys and values show only in the
 * ERROR_SUCCESS flag. Most tests also require RegistryStore::openKeyCount() to be zero afterwards,
 * so no call, thrown or not, may leave a key handle open.
 */
#include "settings/Registry.h"
#include "data/QelError.h"
#include "platform/RegistryStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;
using platform::RegistryStore;

namespace {

// The key that the location cases and the read-back test point at.
const QString kKey = QStringLiteral("Software\\Brunmoor\\Morlaine");

// Each result is shown with its kind, and a text also with its length, so an empty text, a number
// and the empty monostate all print differently.
std::string show(const RegistryValue &v)
{
    if (const auto *n = std::get_if<std::int32_t>(&v))
        return "number " + std::to_string(*n);
    if (const auto *t = std::get_if<QString>(&v))
        return "text \"" + t->toStdString() + "\" (" + std::to_string(t->size()) + " characters)";
    return "empty";
}

// Raw type and bytes of a value as the store holds it, to see what a write put there.
std::pair<std::uint32_t, QByteArray> stored(const QString &path, const QString &name)
{
    // Opened straight through the store, bypassing Registry, so the test sees exactly what a write
    // left behind.
    RegistryStore::Handle key = 0;
    RegistryStore::RegOpenKey(HKEY_LOCAL_MACHINE, path, key);
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    // This first query passes no buffer and only learns the type and size. The size then sets the
    // buffer length for the second query, which fetches the bytes.
    RegistryStore::RegQueryValueEx(key, name, &type, nullptr, &size);
    QByteArray data(qsizetype(size), '\0');
    RegistryStore::RegQueryValueEx(key, name, &type, reinterpret_cast<std::uint8_t *>(data.data()), &size);
    // Closed here, so the open-key count that callers check afterwards is unaffected.
    RegistryStore::RegCloseKey(key);
    return {type, data};
}

// ---- location errors ----

struct LocationCase
{
    const char *what;
    // Sets up a partial location; act then calls the member that must throw.
    std::function<void(Registry &)> prepare;
    std::function<void(Registry &)> act;
    // Added to the base 0x80040780 to give the expected error number.
    std::uint32_t offset;
    const char *description;
};

// Leaves both root and path unset.
void noLocation(Registry &) {}
void pathOnly(Registry &r)
{
    r.setPath(kKey);
}
void rootOnly(Registry &r)
{
    r.setHKEY(HKEY_LOCAL_MACHINE);
}

class LocationErrorTest : public ::testing::TestWithParam<LocationCase>
{
protected:
    testsupport::Environment env;
};

TEST_P(LocationErrorTest, RaisesTheNumberedError)
{
    const LocationCase &c = GetParam();
    Registry r;
    c.prepare(r);
    try {
        c.act(r);
        FAIL() << "no error raised";
    } catch (const QelError &e) {
        // For example, a read with no root has offset 3, so the number must be 0x80040783.
        EXPECT_EQ(e.number(), 0x80040780u + c.offset);
        EXPECT_EQ(e.source(), QStringLiteral("Registry Class"));
        EXPECT_EQ(e.description(), QString::fromLatin1(c.description));
    }
    // Even after a throw, no key handle may stay open.
    EXPECT_EQ(RegistryStore::openKeyCount(), 0);
}

// Reading checks the root before the path, so the path-only read still gets offset 3. Saving uses
// offsets 0 and 1 and reading 3 and 4. Creating, deleting a key and deleting a value use 8 to 13.
// An empty path throws offset 6 on assignment, whether it comes through setPath or SetLocation.
const LocationCase kLocationCases[] = {
    {"read, new instance", noLocation, [](Registry &r) { r.Value(); }, 3,
     "Cannot read a Value with no HKEY."},
    {"read, path but no root", pathOnly, [](Registry &r) { r.Value(); }, 3,
     "Cannot read a Value with no HKEY."},
    {"read, no path", rootOnly, [](Registry &r) { r.Value(); }, 4, "Cannot read a Value in an empty Path."},
    {"write, no root", pathOnly, [](Registry &r) { r.setValue(QStringLiteral("x")); }, 0,
     "Cannot save a Value with no HKEY."},
    {"write a number, no path", rootOnly, [](Registry &r) { r.setValue(1.0); }, 1,
     "Cannot save a Value in an empty Path."},
    {"create key, no root", noLocation, [](Registry &r) { r.CreateKey(); }, 8,
     "Cannot create Key with no HKEY."},
    {"create key, no path", rootOnly, [](Registry &r) { r.CreateKey(); }, 9,
     "Cannot create Key in an empty Path."},
    {"delete key, no root", pathOnly, [](Registry &r) { r.DeleteKey(); }, 10,
     "Cannot delete a Key with no HKEY."},
    {"delete key, no path", rootOnly, [](Registry &r) { r.DeleteKey(); }, 11,
     "Cannot delete a Key in an empty Path."},
    {"delete value, no root", noLocation, [](Registry &r) { r.DeleteValue(); }, 12,
     "Cannot delete a Value with no HKEY."},
    {"delete value, no path", rootOnly, [](Registry &r) { r.DeleteValue(); }, 13,
     "Cannot delete a Value in an empty Path."},
    {"empty path", noLocation, [](Registry &r) { r.setPath(QString()); }, 6, "Cannot assign an empty Path."},
    {"empty path by SetLocation", noLocation,
     [](Registry &r) { r.SetLocation(HKEY_LOCAL_MACHINE, QString(), QStringLiteral("Database")); }, 6,
     "Cannot assign an empty Path."},
};

// gtest names allow only letters, digits and underscores, so every other character of the
// description becomes an underscore.
INSTANTIATE_TEST_SUITE_P(Registry, LocationErrorTest, ::testing::ValuesIn(kLocationCases),
                         [](const auto &info) {
                             std::string name;
                             for (const char c : std::string(info.param.what))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(RegistryLocation, AnEmptyPathLeavesTheRestAsItWas)
{
    Registry r;
    // A full location is set first, so any part that the failed call changes or leaves can be
    // seen.
    r.SetLocation(HKEY_CURRENT_USER, QStringLiteral("First"), QStringLiteral("One"));
    EXPECT_THROW(r.SetLocation(HKEY_LOCAL_MACHINE, QString(), QStringLiteral("Two")), QelError);
    EXPECT_EQ(r.HKEY(), HKEY_LOCAL_MACHINE); // the root was stored before the path was refused
    // Path and name keep their first values: SetLocation threw at the path, so the name "Two" was
    // never stored.
    EXPECT_EQ(r.Path(), QStringLiteral("First"));
    EXPECT_EQ(r.Name(), QStringLiteral("One"));
}

// ---- reading ----

class RegistryReadTest : public ::testing::Test
{
protected:
    // The key holds a default value under the empty name, several texts and numbers, and raw typed
    // entries. These cover text with an embedded nul, text without a closing nul, text with no
    // data, and types other than text and number.
    void SetUp() override
    {
        env.writeRegistry(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                         "[HKEY_LOCAL_MACHINE\\Software\\Brunmoor\\Morlaine]\r\n"
                                         "@=\"the default\"\r\n"
                                         "\"Two\"=\"AB\"\r\n"
                                         "\"Eight\"=\"Server01\"\r\n"
                                         "\"Empty\"=\"\"\r\n"
                                         "\"Pound\"=\"\u00a3 \u20ac\"\r\n"
                                         "\"AllBits\"=dword:ffffffff\r\n"
                                         "\"Twelve\"=dword:0000000c\r\n"
                                         "\"Expand\"=hex(2):25,00,57,00,49,00,4e,00,25,00,00,00\r\n"
                                         "\"Binary\"=hex:01,02\r\n"
                                         "\"EmbeddedNul\"=hex(1):41,00,00,00,42,00,00,00\r\n"
                                         "\"NoNul\"=hex(1):41,00,42,00\r\n"
                                         "\"NoData\"=hex(1):\r\n"));
    }

    testsupport::Environment env;
};

struct ReadCase
{
    const char *path;
    const char *name;
    RegistryValue expected;
    bool success;
};

TEST_F(RegistryReadTest, ReadsTextsNumbersAndEmpty)
{
    // Path and name lookups ignore letter case. A text ends at its first nul, a text stored
    // without a nul still reads whole, and a text with no data reads as empty text.
    const ReadCase cases[] = {
        {"Software\\Brunmoor\\Morlaine", "Two", QStringLiteral("AB"), true},
        {"Software\\Brunmoor\\Morlaine", "Eight", QStringLiteral("Server01"),
         true}, // more than the first 4 bytes
        {"Software\\Brunmoor\\Morlaine", "Empty", QString(), true},
        {"Software\\Brunmoor\\Morlaine", "Pound", QStringLiteral("\u00a3 \u20ac"), true},
        {"Software\\Brunmoor\\Morlaine", "AllBits", std::int32_t(-1), true},
        {"Software\\Brunmoor\\Morlaine", "Twelve", std::int32_t(12), true},
        {"Software\\Brunmoor\\Morlaine", "", QStringLiteral("the default"), true},
        {"SOFTWARE\\brunmoor\\MORLAINE", "TWO", QStringLiteral("AB"), true},
        {"Software\\Brunmoor\\Morlaine", "EmbeddedNul", QStringLiteral("A"), true},
        {"Software\\Brunmoor\\Morlaine", "NoNul", QStringLiteral("AB"), true},
        {"Software\\Brunmoor\\Morlaine", "NoData", QString(), true},
        // Other types read as empty; success follows the 4-byte query, which "%WIN%" overruns.
        {"Software\\Brunmoor\\Morlaine", "Expand", std::monostate(), false},
        {"Software\\Brunmoor\\Morlaine", "Binary", std::monostate(), true},
        {"Software\\Brunmoor\\Morlaine", "Missing", std::monostate(), false},
        {"Software\\Brunmoor\\Absent", "Two", std::monostate(), false},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " / " + c.name);
        // A fresh Registry for each case, so neither location nor success flag carries over from
        // the one before.
        Registry r;
        r.SetLocation(HKEY_LOCAL_MACHINE, QString::fromLatin1(c.path), QString::fromLatin1(c.name));
        const RegistryValue v = r.Value();
        EXPECT_EQ(show(v), show(c.expected));
        EXPECT_EQ(v.index(), c.expected.index());
        // The flag reflects the last store call, so it is false for a missing value or key even
        // though no error is thrown.
        EXPECT_EQ(r.ERROR_SUCCESS(), c.success);
        EXPECT_EQ(RegistryStore::openKeyCount(), 0);
    }
}

// 32766 characters still read back whole, while 32767 raise error 6, "Overflow", which carries no
// 0x80040780 base.
TEST(RegistryRead, TextOfMaximumLengthOverflows)
{
    testsupport::Environment env;
    env.writeRegistry(
        QStringLiteral(
            "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Long]\r\n") +
        QStringLiteral("\"Fits\"=\"") + QString(32766, QLatin1Char('x')) + QStringLiteral("\"\r\n") +
        QStringLiteral("\"Over\"=\"") + QString(32767, QLatin1Char('y')) + QStringLiteral("\"\r\n"));
    Registry r;
    r.SetLocation(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Long"), QStringLiteral("Fits"));
    EXPECT_EQ(std::get<QString>(r.Value()).size(), 32766);

    // Only the name changes; root and path stay as before.
    r.setName(QStringLiteral("Over"));
    try {
        r.Value();
        FAIL() << "no overflow";
    } catch (const QelError &e) {
        EXPECT_EQ(e.number(), 6u);
        EXPECT_EQ(e.description(), QStringLiteral("Overflow"));
    }
    EXPECT_EQ(RegistryStore::openKeyCount(), 0);
}

// ---- writing ----

struct WriteCase
{
    const char *what;
    // A plain double reaches the double overload of setValue; a RegistryValue reaches the other
    // one.
    std::variant<RegistryValue, double> input;
    std::uint32_t type;
    QByteArray data;
};

class RegistryWriteTest : public ::testing::TestWithParam<WriteCase>
{
protected:
    testsupport::Environment env;
};

TEST_P(RegistryWriteTest, WritesNumbersAsDWordAndTheRestAsText)
{
    const WriteCase &c = GetParam();
    Registry r;
    r.SetLocation(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Written\\Here"), QStringLiteral("V"));
    // The two branches make each case exercise the overload its input type selects.
    if (const auto *number = std::get_if<double>(&c.input))
        r.setValue(*number);
    else
        r.setValue(std::get<RegistryValue>(c.input));
    EXPECT_TRUE(r.ERROR_SUCCESS());
    // Read back with a lowercase path and name, which relies on lookups ignoring letter case.
    const auto [type, data] = stored(QStringLiteral("software\\written\\here"), QStringLiteral("v"));
    EXPECT_EQ(type, c.type);
    // Bytes are compared as spaced hex, so a mismatch shows byte by byte.
    EXPECT_EQ(data.toHex(' '), c.data.toHex(' '));
    EXPECT_EQ(RegistryStore::openKeyCount(), 0);
}

// Numbers and numeric texts, including texts with blanks or an exponent, become a DWORD. Halves
// round to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2 and "0.5" gives 0. -2147483648.5 rounds
// to the lowest 32-bit value. An empty text and the empty monostate both store a single nul.
// Grouped digits and a lone point stay text.
INSTANTIATE_TEST_SUITE_P(
    Registry, RegistryWriteTest,
    ::testing::Values(
        WriteCase{"numeric text", RegistryValue(QStringLiteral("12")), platform::REG_DWORD,
                  QByteArray("\x0c\0\0\0", 4)},
        WriteCase{"text", RegistryValue(QStringLiteral("12a")), platform::REG_SZ, QByteArray("12a\0", 4)},
        WriteCase{"number", RegistryValue(std::int32_t(-1)), platform::REG_DWORD,
                  QByteArray("\xff\xff\xff\xff", 4)},
        WriteCase{"half down to even", 2.5, platform::REG_DWORD, QByteArray("\x02\0\0\0", 4)},
        WriteCase{"half up to even", 3.5, platform::REG_DWORD, QByteArray("\x04\0\0\0", 4)},
        WriteCase{"negative half", -2.5, platform::REG_DWORD, QByteArray("\xfe\xff\xff\xff", 4)},
        WriteCase{"text half", RegistryValue(QStringLiteral("0.5")), platform::REG_DWORD,
                  QByteArray("\0\0\0\0", 4)},
        WriteCase{"blanks and exponent", RegistryValue(QStringLiteral(" 1e3 ")), platform::REG_DWORD,
                  QByteArray("\xe8\x03\0\0", 4)},
        WriteCase{"lowest", -2147483648.5, platform::REG_DWORD, QByteArray("\0\0\0\x80", 4)},
        WriteCase{"empty text", RegistryValue(QString()), platform::REG_SZ, QByteArray("\0", 1)},
        WriteCase{"empty", RegistryValue(), platform::REG_SZ, QByteArray("\0", 1)},
        WriteCase{"pound sign", RegistryValue(QStringLiteral("\u00a35")), platform::REG_SZ,
                  QByteArray("\xa3"
                             "5\0",
                             3)},
        WriteCase{"grouped digits", RegistryValue(QStringLiteral("1,000")), platform::REG_SZ,
                  QByteArray("1,000\0", 6)},
        WriteCase{"lone point", RegistryValue(QStringLiteral(".")), platform::REG_SZ, QByteArray(".\0", 2)}),
    [](const auto &info) {
        std::string name;
        for (const char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(RegistryWrite, NumbersOutsideThirtyTwoBitsOverflow)
{
    testsupport::Environment env;
    // 2147483647.5 rounds to even, which gives 2147483648, one above the 32-bit range. -2147483649
    // is one below that range, and both 1e300 and the text 3000000000 are far above it.
    const std::variant<RegistryValue, double> inputs[] = {2147483647.5, -2147483649.0, 1e300,
                                                          RegistryValue(QStringLiteral("3000000000"))};
    for (const auto &input : inputs) {
        Registry r;
        r.SetLocation(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Written"), QStringLiteral("V"));
        try {
            if (const auto *number = std::get_if<double>(&input))
                r.setValue(*number);
            else
                r.setValue(std::get<RegistryValue>(input));
            // ADD_FAILURE instead of FAIL, so the loop goes on to the remaining inputs.
            ADD_FAILURE() << "no overflow";
        } catch (const QelError &e) {
            EXPECT_EQ(e.number(), 6u);
            EXPECT_EQ(e.description(), QStringLiteral("Overflow"));
        }
    }
    RegistryStore::Handle key = 0;
    // The key was never created, so each overflow was raised before anything reached the store.
    EXPECT_EQ(RegistryStore::RegOpenKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Written"), key),
              platform::ERROR_FILE_NOT_FOUND); // nothing was written
}

TEST(RegistryWrite, AWrittenValueReadsBack)
{
    testsupport::Environment env;
    Registry r;
    r.SetLocation(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Database"));
    // Backslashes and an accented letter must come back unchanged; the later read under "ADMIN"
    // finds the value written as "Admin".
    r.setValue(QStringLiteral("\\\\SRV01\\Caf\u00e9\\"));
    r.setName(QStringLiteral("Admin"));
    r.setValue(1);
    r.setName(QStringLiteral("Database"));
    EXPECT_EQ(std::get<QString>(r.Value()), QStringLiteral("\\\\SRV01\\Caf\u00e9\\"));
    r.setName(QStringLiteral("ADMIN"));
    EXPECT_EQ(std::get<std::int32_t>(r.Value()), 1);
}

// ---- keys and values ----

TEST(RegistryKeys, CreateDeleteAndTheirSuccess)
{
    testsupport::Environment env;
    Registry r;
    r.SetLocation(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Made\\Deep"), QStringLiteral("V"));
    // CreateKey also makes the missing key in between, as the failed delete of that parent below
    // shows.
    r.CreateKey();
    EXPECT_TRUE(r.ERROR_SUCCESS());
    r.setValue(QStringLiteral("x"));

    r.DeleteValue();
    EXPECT_TRUE(r.ERROR_SUCCESS());
    // The value is already gone, so the second delete reports failure without throwing.
    r.DeleteValue();
    EXPECT_FALSE(r.ERROR_SUCCESS());

    Registry parent;
    // An empty name is accepted here; only the path must not be empty.
    parent.SetLocation(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Made"), QString());
    parent.DeleteKey();
    EXPECT_FALSE(parent.ERROR_SUCCESS()); // it still has a sub-key

    // Without sub-keys the key deletes; a second delete then fails.
    r.DeleteKey();
    EXPECT_TRUE(r.ERROR_SUCCESS());
    r.DeleteKey();
    EXPECT_FALSE(r.ERROR_SUCCESS());
    // Reading from the deleted key fails only in the flag; nothing is thrown.
    r.Value();
    EXPECT_FALSE(r.ERROR_SUCCESS());

    // Other roots cannot be written; that shows only in the success flag.
    Registry user;
    user.SetLocation(HKEY_CURRENT_USER, QStringLiteral("Software\\Brunmoor"), QStringLiteral("V"));
    EXPECT_NO_THROW(user.setValue(QStringLiteral("x")));
    EXPECT_FALSE(user.ERROR_SUCCESS());
    EXPECT_EQ(RegistryStore::openKeyCount(), 0);
}

} // namespace
