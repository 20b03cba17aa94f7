#include "interchange/InterchangeUpdate.h"
#include "interchange/FuzzyMatch.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace {

const QString ReasonNotInSource = QStringLiteral("not in the source");
const QString ReasonChanged = QStringLiteral("source text changed, marked for review");
const QString ReasonLocked = QStringLiteral("locked by translate=\"no\"");

QString fuzzyReason(const QString &fromId)
{
    return QStringLiteral("fuzzy match from ID %1").arg(fromId);
}

bool isReserved(const QString &id)
{
    return id == RecordTable::ReservedLangId || id == RecordTable::ReservedLangName;
}

// What a record keeps of the unit of its own ID, whatever becomes of the
// translation: the translator's comments and notes, the XML we keep, the lock.
InterchangeUnit carriedFrom(const InterchangeUnit &unit, const QString &id)
{
    InterchangeUnit c;
    c.id = id;
    c.translatorComments = unit.translatorComments;
    c.notes = unit.notes;
    c.preservedXml = unit.preservedXml;
    c.preservedAttributes = unit.preservedAttributes;
    c.locked = unit.locked;
    return c;
}

// An entry that leaves the live list: what the source gave it (extracted
// comments, references) goes, the translator's work stays.
InterchangeUnit obsoleteFrom(const InterchangeUnit &unit)
{
    InterchangeUnit o = unit;
    o.extractedComments.clear();
    o.references.clear();
    o.locked = false;
    o.notes.clear();
    o.preservedXml.clear();
    o.preservedAttributes.clear();
    return o;
}

// Where a fuzzy candidate lives: a live unit or an obsolete entry.
struct Candidate
{
    const InterchangeUnit *unit;
    bool obsolete;
    int index; // in its list
};

} // namespace

QStringList UpdateReport::lines() const
{
    QStringList out;
    out.reserve(notes.size() + 1);
    for (const UpdateNote &n : notes) {
        if (n.line > 0)
            out << QStringLiteral("%1:%2: %3: %4").arg(fileName).arg(n.line).arg(n.id, n.reason);
        else
            out << QStringLiteral("%1: %2: %3").arg(fileName, n.id, n.reason);
    }
    out << QStringLiteral("%1: %2 merged, %3 marked for review, %4 not in the source, %5 locked")
               .arg(fileName)
               .arg(merged)
               .arg(review)
               .arg(notInSource)
               .arg(locked);
    return out;
}

UpdateResult updateFromInterchange(const InterchangeDocument &document, RecordTable &table, QString &languageId,
                                   QString &languageName, const QString &fileName, const UpdateOptions &options)
{
    UpdateResult out;
    UpdateReport &report = out.report;
    report.fileName = fileName;
    InterchangeDocument &carried = out.carried;
    carried.otherHeaderFields = document.otherHeaderFields;
    carried.headerComments = document.headerComments;

    // The file names its language: its own boxes, else the ID from its code
    // and no name. A translated unit 7000/7001 still has the last word, as in
    // the other forms.
    languageId = document.languageId;
    languageName = document.languageName;

    const qsizetype unitCount = document.units.size();
    std::vector<bool> used(size_t(unitCount), false);
    std::vector<bool> obsoleteUsed(size_t(document.obsoleteUnits.size()), false);
    QHash<QString, int> liveById;
    liveById.reserve(unitCount);

    for (int i = 0; i < int(unitCount); ++i) {
        const InterchangeUnit &unit = document.units[i];
        if (unit.locked) {
            // Kept out of everything: not merged, not a fuzzy match, not
            // obsolete; a record of its ID keeps the lock for a later write.
            report.notes.append({unit.line, unit.id, ReasonLocked});
            ++report.locked;
            used[size_t(i)] = true;
            if (!isReserved(unit.id) && table.FindRowByID(unit.id) >= 1)
                liveById.insert(unit.id, i);
            continue;
        }
        if (isReserved(unit.id)) {
            used[size_t(i)] = true;
            if (unit.target.isEmpty())
                continue;
            if (unit.id == RecordTable::ReservedLangId)
                languageId = unit.target;
            else
                languageName = unit.target;
            continue;
        }
        if (table.FindRowByID(unit.id) < 1) {
            report.notes.append({unit.line, unit.id, ReasonNotInSource});
            ++report.notInSource;
            if (unit.target.isEmpty())
                used[size_t(i)] = true; // nothing to keep
            continue;
        }
        liveById.insert(unit.id, i);
    }
    QHash<QString, int> obsoleteById;
    for (int i = 0; i < int(document.obsoleteUnits.size()); ++i)
        if (!obsoleteById.contains(document.obsoleteUnits[i].id))
            obsoleteById.insert(document.obsoleteUnits[i].id, i);

    // Built on first use: most updates never need it.
    std::vector<Candidate> candidates;
    std::optional<FuzzyMatch::Index> index;
    QHash<const InterchangeUnit *, int> candidateOf;
    auto fuzzyIndex = [&]() -> const FuzzyMatch::Index & {
        if (!index) {
            index.emplace();
            auto add = [&](const InterchangeUnit &u, bool obsolete, int i) {
                if (u.target.isEmpty() || u.locked)
                    return;
                candidateOf.insert(&u, int(candidates.size()));
                candidates.push_back({&u, obsolete, i});
                index->add(&u.source);
            };
            for (int i = 0; i < int(unitCount); ++i)
                add(document.units[i], false, i);
            for (int i = 0; i < int(document.obsoleteUnits.size()); ++i)
                add(document.obsoleteUnits[i], true, i);
            index->build();
        }
        return *index;
    };

    // A translation of a similar source, for review, with that source as
    // the previous one and its translator's comments, as gettext takes them.
    auto takeFuzzy = [&](TranslationRecord &rec, const Candidate &c, bool newCarry) {
        if (c.obsolete)
            obsoleteUsed[size_t(c.index)] = true;
        else
            used[size_t(c.index)] = true;
        rec.dest = c.unit->target;
        rec.mark = MarkAutoFilled;
        if (newCarry) {
            InterchangeUnit carriedUnit;
            carriedUnit.id = rec.id;
            carried.units.append(std::move(carriedUnit));
        }
        carried.units.last().previousSource = c.unit->source;
        carried.units.last().translatorComments = c.unit->translatorComments;
        report.notes.append({c.unit->line, rec.id, fuzzyReason(c.unit->id)});
        ++report.review;
    };
    carried.units.reserve(liveById.size());
    for (int row = 1; row <= table.RecordCount(); ++row) {
        TranslationRecord &rec = table.record(row);
        if (table.FindRowByID(rec.id) != row)
            continue; // a repeated ID: the first record holds the translation
        const InterchangeUnit *own = nullptr;
        if (const auto it = liveById.constFind(rec.id); it != liveById.constEnd()) {
            own = &document.units[*it];
            // A translation another ID's wins over stays as obsolete.
            if (own->target.isEmpty() || own->source == rec.source)
                used[size_t(*it)] = true;
        }
        if (own)
            carried.units.append(carriedFrom(*own, rec.id));
        if (own && own->locked)
            continue;
        int preferred = -1; // the candidate of the record's own ID
        if (own && !own->target.isEmpty()) {
            if (own->source == rec.source) {
                rec.dest = own->target;
                rec.mark = own->needsReview ? MarkAutoFilled : MarkTranslated;
                if (own->needsReview)
                    carried.units.last().previousSource = own->previousSource;
                ++report.merged;
                continue;
            }
            // As gettext does: another ID's translation wins when its source
            // is closer to the new text than the ID's own old one.
            if (options.fuzzyMatching) {
                fuzzyIndex();
                preferred = candidateOf.value(own, -1);
                const int best = index->best(rec.source, preferred);
                if (best >= 0 && best != preferred) {
                    takeFuzzy(rec, candidates[size_t(best)], false);
                    continue;
                }
            }
            // Never lost: the ID's own translation, for review.
            used[size_t(liveById.value(rec.id))] = true;
            rec.dest = own->target;
            rec.mark = MarkAutoFilled;
            carried.units.last().previousSource = own->source;
            report.notes.append({own->line, rec.id, ReasonChanged});
            ++report.review;
            continue;
        }
        if (own && own->source == rec.source)
            continue; // untranslated, and still the same text

        // The ID's obsolete entry, when the source has the same text again.
        if (!own) {
            if (const auto it = obsoleteById.constFind(rec.id); it != obsoleteById.constEnd()) {
                const InterchangeUnit &old = document.obsoleteUnits[*it];
                if (!old.target.isEmpty() && old.source == rec.source) {
                    obsoleteUsed[size_t(*it)] = true;
                    InterchangeUnit c = carriedFrom(old, rec.id);
                    rec.dest = old.target;
                    rec.mark = old.needsReview ? MarkAutoFilled : MarkTranslated;
                    if (old.needsReview)
                        c.previousSource = old.previousSource;
                    carried.units.append(std::move(c));
                    ++report.merged;
                    continue;
                }
                if (options.fuzzyMatching && !old.target.isEmpty())
                    preferred = *it; // resolved to a candidate below
            }
        }
        if (!options.fuzzyMatching)
            continue;
        const FuzzyMatch::Index &fuzzy = fuzzyIndex();
        if (preferred >= 0)
            preferred = candidateOf.value(&document.obsoleteUnits[preferred], -1);
        const int best = fuzzy.best(rec.source, preferred);
        if (best >= 0)
            takeFuzzy(rec, candidates[size_t(best)], own == nullptr);
    }
    std::stable_sort(report.notes.begin(), report.notes.end(),
                     [](const UpdateNote &a, const UpdateNote &b) { return a.line < b.line; });

    // What no record took stays, as gettext keeps it: translated units the
    // source no longer holds, then the file's own obsolete entries.
    for (int i = 0; i < int(unitCount); ++i)
        if (!used[size_t(i)] && !document.units[i].target.isEmpty())
            carried.obsoleteUnits.append(obsoleteFrom(document.units[i]));
    for (int i = 0; i < int(document.obsoleteUnits.size()); ++i)
        if (!obsoleteUsed[size_t(i)] && !document.obsoleteUnits[i].target.isEmpty())
            carried.obsoleteUnits.append(document.obsoleteUnits[i]);
    return out;
}

namespace {

QHash<QString, const InterchangeUnit *> carriedById(const InterchangeDocument &carried)
{
    QHash<QString, const InterchangeUnit *> byId;
    byId.reserve(carried.units.size());
    for (const InterchangeUnit &c : carried.units)
        byId.insert(c.id, &c);
    return byId;
}

void carryUnit(InterchangeUnit &u, const InterchangeUnit &c)
{
    u.translatorComments = c.translatorComments;
    u.notes = c.notes;
    u.preservedXml = c.preservedXml;
    u.preservedAttributes = c.preservedAttributes;
    u.locked = c.locked;
    // The previous source says what a translation under review was made
    // for; once it is accepted there is nothing to compare.
    if (u.needsReview && !u.target.isEmpty())
        u.previousSource = c.previousSource;
}

void carryHeader(InterchangeDocument &document, const InterchangeDocument &carried)
{
    document.otherHeaderFields = carried.otherHeaderFields;
    document.headerComments = carried.headerComments;
    document.obsoleteUnits = carried.obsoleteUnits;
}

} // namespace

void carryInto(InterchangeDocument &document, const InterchangeDocument &carried)
{
    const QHash<QString, const InterchangeUnit *> byId = carriedById(carried);
    for (InterchangeUnit &u : document.units)
        if (const InterchangeUnit *c = byId.value(u.id))
            carryUnit(u, *c);
    carryHeader(document, carried);
}

UnitWalk carryingWalk(InterchangeDocument &withoutUnits, UnitWalk units, const InterchangeDocument &carried)
{
    carryHeader(withoutUnits, carried);
    return [units = std::move(units), byId = carriedById(carried)](const UnitVisit &visit) {
        // One unit, refilled for each that has something carried.
        InterchangeUnit withCarry;
        return units([&](const InterchangeUnit &u) {
            const InterchangeUnit *c = byId.value(u.id);
            if (!c)
                return visit(u);
            withCarry = u;
            carryUnit(withCarry, *c);
            return visit(withCarry);
        });
    };
}
