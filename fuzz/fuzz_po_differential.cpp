// Any bytes into our PO parser and into gettext's own library (libgettextpo)
// side by side: both refuse, or both accept with the same entries in the
// same order: domain, context, msgid, plural msgid and forms, fuzzy,
// obsolete, previous context and msgid. A UTF-8 byte-order mark, which we
// skip and gettext does not, is taken off before gettext sees the bytes.
//
// The library ends every faulty file with a fatal error whose handler must
// not return; we jump back out of it, and what the library had allocated for
// that file is lost inside it. The fuzz preset suppresses exactly those
// leaks (fuzz/lsan-suppressions.txt), nothing of ours.
#include "FuzzSupport.h"
#include "interchange/PoSyntax.h"

#include <QFile>
#include <QTemporaryDir>

#include <gettext-po.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Entry
{
    QByteArray domain, msgctxt, msgid, msgidPlural, previousMsgctxt, previousMsgid;
    bool hasMsgctxt = false, hasPlural = false, hasPreviousMsgctxt = false, hasPreviousMsgid = false;
    QList<QByteArray> forms;
    bool fuzzy = false, obsolete = false;

    bool operator==(const Entry &o) const
    {
        return domain == o.domain && hasMsgctxt == o.hasMsgctxt && msgctxt == o.msgctxt && msgid == o.msgid
            && hasPlural == o.hasPlural && msgidPlural == o.msgidPlural && forms == o.forms && fuzzy == o.fuzzy
            && obsolete == o.obsolete && hasPreviousMsgctxt == o.hasPreviousMsgctxt
            && previousMsgctxt == o.previousMsgctxt && hasPreviousMsgid == o.hasPreviousMsgid
            && previousMsgid == o.previousMsgid;
    }
};

QString show(const Entry &e)
{
    auto q = [](const QByteArray &b) { return QString::fromLatin1(b.toPercentEncoding(" ")); };
    QString forms;
    for (const QByteArray &f : e.forms)
        forms += u'<' + q(f) + u'>';
    return QStringLiteral("[%1|%2%3|%4|%5%6|%7|fuzzy %8|obsolete %9|prev %10%11|%12%13]")
        .arg(q(e.domain), e.hasMsgctxt ? QStringLiteral("ctxt ") : QString(), q(e.msgctxt), q(e.msgid),
             e.hasPlural ? QStringLiteral("plural ") : QString(), q(e.msgidPlural), forms)
        .arg(e.fuzzy)
        .arg(e.obsolete)
        .arg(e.hasPreviousMsgctxt ? QStringLiteral("ctxt ") : QString(), q(e.previousMsgctxt),
             e.hasPreviousMsgid ? QStringLiteral("id ") : QString(), q(e.previousMsgid));
}

// ---- gettext's side ----------------------------------------------------------

struct Call
{
    std::jmp_buf jump;
    bool failed = false;
};
Call *currentCall = nullptr;

extern "C" void onError(int severity, po_message_t, const char *, size_t, size_t, int, const char *)
{
    if (severity == PO_SEVERITY_WARNING)
        return;
    currentCall->failed = true;
    if (severity == PO_SEVERITY_FATAL_ERROR)
        std::longjmp(currentCall->jump, 1);
}

extern "C" void onError2(int severity, po_message_t, const char *, size_t, size_t, int, const char *, po_message_t,
                         const char *, size_t, size_t, int, const char *)
{
    onError(severity, nullptr, nullptr, 0, 0, 0, nullptr);
}

const po_xerror_handler handler = {onError, onError2};

// No object with a destructor lives between setjmp and the library call.
po_file_t readGuarded(Call &call, const char *path)
{
    currentCall = &call;
    if (setjmp(call.jump) != 0) {
        currentCall = nullptr;
        return nullptr;
    }
    po_file_t file = po_file_read(path, &handler);
    currentCall = nullptr;
    return file;
}

QByteArray text(const char *s) { return s ? QByteArray(s) : QByteArray(); }

// The library's view: nullopt when it refused the file.
bool gettextEntries(const QString &path, std::vector<Entry> &out)
{
    Call call;
    const QByteArray name = QFile::encodeName(path);
    po_file_t file = readGuarded(call, name.constData());
    if (!file || call.failed) {
        if (file)
            po_file_free(file);
        return false;
    }
    for (const char *const *domain = po_file_domains(file); domain && *domain; ++domain) {
        po_message_iterator_t it = po_message_iterator(file, *domain);
        while (po_message_t m = po_next_message(it)) {
            Entry e;
            e.domain = *domain;
            e.hasMsgctxt = po_message_msgctxt(m) != nullptr;
            e.msgctxt = text(po_message_msgctxt(m));
            e.msgid = text(po_message_msgid(m));
            e.hasPlural = po_message_msgid_plural(m) != nullptr;
            e.msgidPlural = text(po_message_msgid_plural(m));
            if (e.hasPlural) {
                for (int i = 0; const char *form = po_message_msgstr_plural(m, i); ++i)
                    e.forms.append(form);
            } else {
                e.forms.append(text(po_message_msgstr(m)));
            }
            e.fuzzy = po_message_is_fuzzy(m) != 0;
            e.obsolete = po_message_is_obsolete(m) != 0;
            e.hasPreviousMsgctxt = po_message_prev_msgctxt(m) != nullptr;
            e.previousMsgctxt = text(po_message_prev_msgctxt(m));
            e.hasPreviousMsgid = po_message_prev_msgid(m) != nullptr;
            e.previousMsgid = text(po_message_prev_msgid(m));
            out.push_back(std::move(e));
        }
        po_message_iterator_free(it);
    }
    po_file_free(file);
    return true;
}

// ---- ours --------------------------------------------------------------------

std::vector<Entry> ourEntries(const PoCatalog &catalog)
{
    std::vector<Entry> out;
    // gettext hands out one domain after the other, each in file order.
    std::vector<const PoEntry *> byDomain;
    for (const PoEntry &p : catalog.entries)
        byDomain.push_back(&p);
    std::stable_sort(byDomain.begin(), byDomain.end(), [](const PoEntry *a, const PoEntry *b) { return a->domain < b->domain; });
    for (const PoEntry *entry : byDomain) {
        const PoEntry &p = *entry;
        Entry e;
        e.domain = catalog.domains[p.domain];
        e.hasMsgctxt = p.hasMsgctxt;
        e.msgctxt = p.msgctxt;
        e.msgid = p.msgid;
        e.hasPlural = p.hasMsgidPlural;
        e.msgidPlural = p.msgidPlural;
        if (p.hasMsgidPlural) {
            QByteArray forms = p.msgstr;
            forms.chop(1); // each form ends with NUL
            e.forms = forms.split('\0');
        } else {
            e.forms.append(p.msgstr);
        }
        e.fuzzy = p.fuzzy;
        e.obsolete = p.obsolete;
        e.hasPreviousMsgctxt = p.hasPreviousMsgctxt;
        e.previousMsgctxt = p.previousMsgctxt;
        e.hasPreviousMsgid = p.hasPreviousMsgid;
        e.previousMsgid = p.previousMsgid;
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const PoCatalog ours = parsePoSyntax(bytes);

    const QString path = dir.filePath(QStringLiteral("in.po"));
    {
        QFile f(path);
        const QByteArray forGettext = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(forGettext) != forGettext.size())
            return 0;
    }
    std::vector<Entry> theirs;
    const bool accepted = gettextEntries(path, theirs);
    FUZZ_CHECK(ours.ok == accepted,
               accepted ? QStringLiteral("we refuse what gettext accepts: line %1: %2").arg(ours.errorLine).arg(ours.error)
                        : QStringLiteral("we accept what gettext refuses"));
    if (!accepted)
        return 0;
    FUZZ_CHECK(ours.errorLine == -1 && ours.error.isEmpty());
    const std::vector<Entry> mine = ourEntries(ours);
    FUZZ_CHECK(mine.size() == theirs.size(),
               QStringLiteral("%1 entries, gettext %2").arg(mine.size()).arg(theirs.size()));
    for (size_t i = 0; i < mine.size(); ++i)
        FUZZ_CHECK(mine[i] == theirs[i], QStringLiteral("entry %1: ours %2\n  gettext %3").arg(i).arg(show(mine[i]), show(theirs[i])));
    return 0;
}
