#pragma once
#include "interchange/InterchangeDocument.h"

#include <QList>
#include <QString>
#include <QStringList>

// A PO or XLIFF file merged onto a source as the earlier translation: what
// gettext's msgmerge makes of an old translation and a new template, with
// the string ID as the key.
//
// For every record of the source, in table order:
// - the unit of its ID with the same source text: its translation as the
//   file holds it (fuzzy or not, with its previous source);
// - the unit of its ID with another source text: with fuzzy matching on,
//   the translation of the most similar source as below, where the ID's own
//   old source gets a tiny bonus; when none is similar enough (or fuzzy
//   matching is off) its own translation all the same, never lost; marked
//   for review either way, the source it was made for as the previous one;
// - no translated unit of its ID: an obsolete entry of the ID with the same
//   source comes back as it was; otherwise, with fuzzy matching on, the
//   translation of the most similar source (above FuzzyMatch::Threshold,
//   obsolete entries included) marked for review, its source as the
//   previous source and its translator comments;
// - a unit with translate="no": nothing, and it is reported.
// Units whose ID the source does not hold are reported; those with a
// translation, and obsolete entries, become the obsolete entries of the
// update unless a fuzzy match used them.

struct UpdateOptions
{
    bool fuzzyMatching = true;
};

// One unit not taken as it stands.
struct UpdateNote
{
    int line = 0; // of the unit in the file; 0 when the reader gives none
    QString id;   // the record it concerns
    QString reason;
};

struct UpdateReport
{
    QString fileName;
    QList<UpdateNote> notes; // by line in the file
    int merged = 0;          // translations taken as they stand
    int review = 0;          // taken but marked for review
    int notInSource = 0;     // units whose ID the source does not hold
    int locked = 0;          // units with translate="no"

    // "FILE:LINE: ID: reason" per note, then
    // "FILE: N merged, R marked for review, U not in the source, L locked".
    QStringList lines() const;
};

struct UpdateResult
{
    UpdateReport report;
    // What the file held beyond the table's texts, for a PO or XLIFF write
    // of the same translation (carryInto): one unit per record the file
    // gave something to (comments, notes, previous source, locked), its
    // header fields and comments, and the obsolete entries of the update.
    InterchangeDocument carried;
};

// Applies document as the destination: the boxes are set to the document's
// (our own values, else the ID from the language code and an empty name; a
// translated unit 7000/7001 has the last word), then the rules above fill
// the table's destinations, which the caller has emptied.
UpdateResult updateFromInterchange(const InterchangeDocument &document, RecordTable &table, QString &languageId,
                                   QString &languageName, const QString &fileName, const UpdateOptions &options = {});

// Puts what carried holds into a document made by documentFromTable: each
// unit's comments, notes, kept XML and lock by ID, the previous source of
// the units that still need review, the header fields and comments and the
// obsolete entries.
void carryInto(InterchangeDocument &document, const InterchangeDocument &carried);
// The same for a table's units as a writer walks them (unitsFromTable), with
// no document of every unit: the walk gives each unit with what carried holds
// for its ID, and withoutUnits takes the header fields and comments and the
// obsolete entries. The walk lives no longer than units and carried.
UnitWalk carryingWalk(InterchangeDocument &withoutUnits, UnitWalk units, const InterchangeDocument &carried);
