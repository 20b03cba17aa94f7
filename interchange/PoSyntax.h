#pragma once
#include <functional>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <vector>

// The gettext PO syntax, read byte for byte as gettext's own tools read it,
// so a file they accept is accepted here with the same entries and a file
// they refuse is refused, with the first fault they report ("7:
// end-of-line within string"). Strings stay in the file's charset; turning
// them into text is the caller's business.

struct PoEntry
{
    QByteArray msgctxt;
    bool hasMsgctxt = false;
    QByteArray msgid;
    QByteArray msgidPlural;
    bool hasMsgidPlural = false;
    // The translation; for a plural entry its forms one after the other,
    // each ended by NUL, as gettext keeps them.
    QByteArray msgstr;
    QByteArray previousMsgctxt;
    bool hasPreviousMsgctxt = false;
    QByteArray previousMsgid;
    bool hasPreviousMsgid = false;
    QByteArray previousMsgidPlural;
    bool hasPreviousMsgidPlural = false;

    // The comment lines above the entry, each without its marker and the
    // one space after it: "# " translator comments, "#." extracted comments,
    // "#:" references; the flags of every "#," (and "#!") line in order.
    QList<QByteArray> translatorComments;
    QList<QByteArray> extractedComments;
    QList<QByteArray> references;
    QList<QByteArray> flags;
    bool fuzzy = false;
    bool obsolete = false;

    int domain = 0;     // index into PoCatalog::domains
    long long line = 0; // the msgctxt line, else the msgid line
};

struct PoCatalog
{
    bool ok = true;
    // The first fault: its line (-1 when it has none) and what is wrong.
    long long errorLine = -1;
    QString error;
    // Domains that received entries, "messages" first (always present).
    QList<QByteArray> domains;
    std::vector<PoEntry> entries;
};

// Parses a whole PO file. A UTF-8 byte-order mark at the start is skipped.
// The catalog's strings may refer to the bytes passed in: they must outlive
// it.
PoCatalog parsePoSyntax(QByteArrayView bytes);

// The same parse with nothing kept: each complete entry goes to take as soon
// as it is read (its strings may refer to bytes, and live only during the
// call). True only when the whole file parsed without fault and take
// accepted every entry. Any doubt answers false: a fault, take declining,
// or two entries whose keys hash alike, which the full parse compares
// byte by byte. The caller then reads the file with parsePoSyntax, whose
// answer stands, and drops whatever it took.
bool streamPoEntries(QByteArrayView bytes, const std::function<bool(PoEntry &&)> &take);
