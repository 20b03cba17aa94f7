#pragma once
#include "records/RecordTable.h"
#include "common/Result.h"

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Checks for the translation faults that break the program loading the
// language: a lost format placeholder, mnemonic, blank or line break. Every
// check compares one destination text with its source text, both as the
// record table holds them (a line break is the escape backslash r backslash n).
namespace TranslationChecks {

enum class Check : std::uint8_t {
    Placeholders,
    Accelerators,
    Whitespace,
    LineBreaks,
    Escapes,
    Punctuation,
    Untranslated,
};

// Every check in the order findings of one record are listed.
inline constexpr std::array<Check, 7> AllChecks = {
    Check::Placeholders, Check::Accelerators, Check::Whitespace, Check::LineBreaks,
    Check::Escapes,      Check::Punctuation,  Check::Untranslated,
};

// The name used on the command line and in the output ("line-breaks").
QString checkName(Check check);
std::optional<Check> checkFromName(QStringView name);

// A subset of the checks.
class CheckSet
{
public:
    static CheckSet all();
    bool contains(Check check) const { return (m_bits & bit(check)) != 0; }
    void insert(Check check) { m_bits |= bit(check); }
    bool isEmpty() const { return m_bits == 0; }

private:
    static std::uint32_t bit(Check check) { return 1u << unsigned(check); }
    std::uint32_t m_bits = 0;
};

// A comma-separated list of check names, such as "placeholders,escapes".
struct CheckListParse
{
    Result result;
    CheckSet checks;
};
CheckListParse parseCheckList(const QString &list);

// Each check returns what differs, or an empty text when the pair passes.
QString checkPlaceholders(QStringView source, QStringView dest);
QString checkAccelerators(QStringView source, QStringView dest);
QString checkWhitespace(QStringView source, QStringView dest);
QString checkLineBreaks(QStringView source, QStringView dest);
QString checkEscapes(QStringView source, QStringView dest);
QString checkPunctuation(QStringView source, QStringView dest);
QString checkUntranslated(QStringView source, QStringView dest);

QString runCheck(Check check, QStringView source, QStringView dest);

struct Finding
{
    int row = 0;
    QString id;
    Check check = Check::Placeholders;
    QString message;
};

// Checks every record whose destination text is not empty, in table order;
// the findings of one record follow the order of AllChecks.
std::vector<Finding> checkTable(const RecordTable &table, CheckSet checks);

// How many records checkTable looks at.
int checkedRecordCount(const RecordTable &table);

} // namespace TranslationChecks
