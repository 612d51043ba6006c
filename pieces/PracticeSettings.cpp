/*
 * Keeps the practice tools' settings in memory and converts them to and from XML. Loading goes
 * from the file through a checked read to fromXml, which starts from the defaults and takes over
 * only values that pass; saving goes through toXml to a replacement of the whole file. Per-piece
 * settings share one list, in which a piece has a single entry made on its first change. Changes
 * stay in memory until save is called.
 */
#include "pieces/PracticeSettings.h"

#include "audio/CountIn.h"
#include "core/FileReplacement.h"
#include "core/SafeXml.h"
#include "localisation/SettingsFiles.h"

#include <algorithm>
#include <cmath>

namespace
{
/** A plain whole number (an optional minus, then digits) within [low, high]. */
std::optional<int> plainInteger (const juce::String& text, int low, int high)
{
    // Six digits at most keep getIntValue within the range of an int. "-12" passes, while "+5",
    // "1.5", "-" and an empty text do not.
    const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;
    if (digits.isEmpty() || digits.length() > 6 || ! digits.containsOnly ("0123456789"))
        return std::nullopt;
    const int value = text.getIntValue();
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

bool flag (const juce::XmlElement& element, const char* name, bool fallback)
{
    const auto text = element.getStringAttribute (name);
    // A missing attribute reads as empty text and so gives the fallback, like any text other than
    // "1" or "0".
    return text == "1" ? true : text == "0" ? false : fallback;
}
} // namespace

int PracticeSettings::beatsFor (const PieceId& piece) const
{
    for (const auto& entry : pieces)
        if (entry.piece == piece)
            return entry.beats;
    return CountIn::defaultBeats;
}

// The reference points into the vector, so use it before another entry is added or removed.
PracticeSettings::PieceBeats& PracticeSettings::entryFor (const PieceId& piece)
{
    for (auto& entry : pieces)
        if (entry.piece == piece)
            return entry;
    // The front entry is the one added first. Changing an entry does not move it, so a piece in
    // daily use can still be the one to go.
    if ((int) pieces.size() >= maxPieces)
        pieces.erase (pieces.begin());
    pieces.push_back ({ piece, CountIn::defaultBeats, false });
    return pieces.back();
}

void PracticeSettings::setBeats (const PieceId& piece, int beats)
{
    entryFor (piece).beats = juce::jlimit (CountIn::minBeats, CountIn::maxBeats, beats);
}

bool PracticeSettings::seatFor (const PieceId& piece) const
{
    for (const auto& entry : pieces)
        if (entry.piece == piece)
            return entry.seat;
    return false;
}

void PracticeSettings::setSeat (const PieceId& piece, bool on)
{
    // Off is already the answer for a piece without an entry. Making one here would be needless
    // and, in a full list, would push another piece out.
    if (! on && std::none_of (pieces.begin(), pieces.end(), [&] (const PieceBeats& entry) { return entry.piece == piece; }))
        return;
    entryFor (piece).seat = on;
}

PracticeSettings PracticeSettings::fromXml (const juce::XmlElement& root)
{
    PracticeSettings settings;
    settings.countInOn = flag (root, "COUNT_IN", false);
    if (auto db = plainInteger (root.getStringAttribute ("SPOTLIGHT_DB"), (int) minSpotlightDb, (int) maxSpotlightDb))
        settings.spotlightDb = (float) *db;

    // The trainers are taken whole or not at all.
    LoopTrainer::Settings trainers;
    trainers.speedOn = flag (root, "SPEED_ON", false);
    trainers.fadeOn = flag (root, "FADE_ON", false);
    const auto from = LoopTrainer::parseSpeedPercent (root.getStringAttribute ("SPEED_FROM"));
    const auto to = LoopTrainer::parseSpeedPercent (root.getStringAttribute ("SPEED_TO"));
    const auto step = LoopTrainer::parseSpeedStep (root.getStringAttribute ("SPEED_STEP"));
    const auto fadeStep = LoopTrainer::parseFadeStepDb (root.getStringAttribute ("FADE_STEP_DB"));
    // A field that does not parse falls back on its own, and the combination is then checked
    // together. If that fails, the on switches and the node are dropped along with the numbers.
    trainers.speedFrom = from.value_or (trainers.speedFrom);
    trainers.speedTo = to.value_or (trainers.speedTo);
    trainers.speedStep = step.value_or (trainers.speedStep);
    trainers.fadeStepDb = fadeStep.value_or (trainers.fadeStepDb);
    trainers.fadeNode = root.getStringAttribute ("FADE_NODE");
    if (LoopTrainer::isValid (trainers))
        settings.trainers = trainers;

    for (const auto* child : root.getChildWithTagNameIterator ("PIECE"))
    {
        // Stopping here keeps the first maxPieces entries; going on would make entryFor drop the
        // earliest for each new one.
        if ((int) settings.pieces.size() >= maxPieces)
            break;
        const auto beats = plainInteger (child->getStringAttribute ("COUNT_IN_BEATS"), CountIn::minBeats, CountIn::maxBeats);
        const bool seat = child->getStringAttribute ("SEAT") == "1";
        const auto piece = PieceId::readFrom (*child);
        if ((! beats && ! seat) || piece.isEmpty())
            continue;
        // Valid beats are not required when the seat is on: such an entry gets the default beats.
        // A piece listed twice keeps one entry, and the later values win.
        settings.setBeats (piece, beats.value_or (CountIn::defaultBeats));
        settings.setSeat (piece, seat);
    }
    return settings;
}

std::unique_ptr<juce::XmlElement> PracticeSettings::toXml() const
{
    auto root = std::make_unique<juce::XmlElement> ("PRACTICE");
    root->setAttribute ("COUNT_IN", countInOn ? "1" : "0");
    // Written as a whole number within the limits because fromXml accepts nothing else: -12.4 is
    // stored as -12.
    root->setAttribute ("SPOTLIGHT_DB", (int) std::lround (juce::jlimit (minSpotlightDb, maxSpotlightDb, spotlightDb)));
    root->setAttribute ("SPEED_ON", trainers.speedOn ? "1" : "0");
    root->setAttribute ("SPEED_FROM", trainers.speedFrom);
    root->setAttribute ("SPEED_TO", trainers.speedTo);
    root->setAttribute ("SPEED_STEP", trainers.speedStep);
    root->setAttribute ("FADE_ON", trainers.fadeOn ? "1" : "0");
    root->setAttribute ("FADE_NODE", trainers.fadeNode);
    root->setAttribute ("FADE_STEP_DB", juce::String (trainers.fadeStepDb));
    for (const auto& entry : pieces)
    {
        auto* child = root->createNewChildElement ("PIECE");
        entry.piece.writeTo (*child);
        child->setAttribute ("COUNT_IN_BEATS", entry.beats);
        // Left out when off, since fromXml reads a missing SEAT as off.
        if (entry.seat)
            child->setAttribute ("SEAT", "1");
    }
    return root;
}

juce::File PracticeSettings::file()
{
    return SettingsFiles::folder().getChildFile ("practice.xml");
}

PracticeSettings PracticeSettings::load()
{
    const auto source = file();
    if (! source.existsAsFile())
        return {};
    auto read = SafeXml::read (source, SafeXml::Kind::list);
    // A well-formed document with another root would otherwise be read as a list of missing
    // values.
    if (! read || ! read.root->hasTagName ("PRACTICE"))
        return {};
    return fromXml (*read.root);
}

bool PracticeSettings::save() const
{
    const auto target = file();
    // On a first save the settings folder may not exist yet.
    target.getParentDirectory().createDirectory();
    // The string is kept in a variable because toRawUTF8 points into it and must stay valid during
    // the write.
    const auto text = toXml()->toString();
    return FileReplacement::replaceWithData (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
