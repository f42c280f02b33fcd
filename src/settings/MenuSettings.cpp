/*
 * Builds the connection settings from one registry key, reading each of six values through its own
 * Registry object. All locations are set first and then the values are read, each step wrapped so
 * that a std::exception it raises only skips that step. An empty or unreadable Database value
 * stops the load with the "K:\" default and leaves the other members at their starting values. The
 * SQL check is set when SQLDatabase equals Database, and the admin check when Admin reads as the
 * number 1; a comparison that raises counts as met.
 */
#include "settings/MenuSettings.h"

#include "data/QelError.h"
#include "platform/RegistryStore.h"
#include "settings/Registry.h"

#include <exception>

namespace {

const auto kMorlaineKey = QStringLiteral("Software\\Brunmoor\\Morlaine");

// A step that fails is skipped.
template <typename F> void step(F &&f)
{
    try {
        f();
    } catch (const std::exception &) {
    }
}

// A test that cannot be evaluated counts as met, so its first branch runs.
template <typename F> bool testPasses(F &&f)
{
    try {
        return f();
    } catch (const std::exception &) {
        return true;
    }
}

// An absent value gives the empty text; a number gives its decimal digits, so a REG_DWORD of -5
// gives "-5".
QString toText(const RegistryValue &value)
{
    if (const auto *number = std::get_if<std::int32_t>(&value))
        return QString::number(*number);
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    return QString();
}

// Texts compare by their characters, numbers by value, a number never equals a text, and an
// absent value stands for whichever of the empty text or 0 the other side needs.
bool sameValue(const RegistryValue &a, const RegistryValue &b)
{
    // Two absent values are equal.
    if (std::holds_alternative<std::monostate>(a) && std::holds_alternative<std::monostate>(b))
        return true;
    // With the absent value on the left, the sides are swapped so the checks below always find a
    // number or a text in a.
    if (std::holds_alternative<std::monostate>(a))
        return sameValue(b, a);
    if (const auto *number = std::get_if<std::int32_t>(&a)) {
        if (const auto *other = std::get_if<std::int32_t>(&b))
            return *number == *other;
        return std::holds_alternative<std::monostate>(b) && *number == 0;
    }
    // Here a is neither absent nor a number, so it holds a text.
    const QString &text = std::get<QString>(a);
    if (const auto *other = std::get_if<QString>(&b))
        return text == *other;
    return std::holds_alternative<std::monostate>(b) && text.isEmpty();
}

// A text that does not read as a number cannot be compared with one.
bool isNumberOne(const RegistryValue &value)
{
    if (const auto *number = std::get_if<std::int32_t>(&value))
        return *number == 1;
    if (const auto *text = std::get_if<QString>(&value)) {
        // A text counts as one when it reads as the number 1, so "1", " 1.0 " and "1e0" all do,
        // while "yes" raises Type mismatch, number 13.
        double read = 0;
        if (!Registry::textIsNumeric(*text, &read))
            throw QelError(13, QStringLiteral("MenuSettings"), QStringLiteral("Type mismatch"));
        return read == 1.0;
    }
    // An absent value is never one.
    return false;
}

} // namespace

MenuSettings LoadMenuSettings()
{
    MenuSettings s;

    // Each value gets its own object, since a Registry holds a single location.
    Registry database;
    Registry admin;
    Registry sqlDatabase;
    Registry adminPW;
    Registry adminUserName;
    Registry dataSubset;
    step([&] {
        database.SetLocation(platform::HKEY_LOCAL_MACHINE, kMorlaineKey, QStringLiteral("Database"));
    });
    step([&] { admin.SetLocation(platform::HKEY_LOCAL_MACHINE, kMorlaineKey, QStringLiteral("Admin")); });
    step([&] {
        sqlDatabase.SetLocation(platform::HKEY_LOCAL_MACHINE, kMorlaineKey, QStringLiteral("SQLDatabase"));
    });
    step([&] { adminPW.SetLocation(platform::HKEY_LOCAL_MACHINE, kMorlaineKey, QStringLiteral("AdminPW")); });
    step([&] {
        adminUserName.SetLocation(platform::HKEY_LOCAL_MACHINE, kMorlaineKey,
                                  QStringLiteral("AdminUserName"));
    });
    step([&] {
        dataSubset.SetLocation(platform::HKEY_LOCAL_MACHINE, kMorlaineKey, QStringLiteral("DataSubset"));
    });

    // This text is only for display; the comparisons below read the value again.
    step([&] { s.txtDatabase = toText(database.Value()); });
    // An absent or empty Database, or one whose read raised, ends the load here, so chkSQL stays 0
    // and chkAdmin stays 1 as MenuSettings starts them.
    if (s.txtDatabase.isEmpty()) {
        s.txtDatabase = QStringLiteral("K:\\");
        return s;
    }

    // For example, Database and SQLDatabase that both hold "S:\Data" give 1; an absent SQLDatabase
    // beside a Database text gives 0.
    s.chkSQL = testPasses([&] { return sameValue(sqlDatabase.Value(), database.Value()); }) ? 1 : 0;
    // An absent Admin gives 0, because isNumberOne is false for it, while an Admin of "abc" raises
    // and so gives 1.
    s.chkAdmin = testPasses([&] { return isNumberOne(admin.Value()); }) ? 1 : 0;

    step([&] { s.sqlPW = toText(adminPW.Value()); });
    step([&] { s.sqlUserName = toText(adminUserName.Value()); });
    step([&] { s.SQLSubset = toText(dataSubset.Value()); });
    // The subset is kept only while the SQL check is set.
    if (s.chkSQL == 0)
        s.SQLSubset.clear();
    return s;
}
