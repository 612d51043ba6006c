#include "bookmarks/BookmarkDocument.h"

#include "audio/InstrumentMapper.h"
#include "audio/PlaybackEngine.h"
#include "core/DecimalText.h"
#include "core/FileReplacement.h"
#include "core/SafeXml.h"

#include <cmath>

// Where the loop trainers are kept. A reader that knows only the original format looks
// up GLOBAL_STATE and INSTRUMENTS_STATE among the root's children by name (any case),
// reads GLOBAL_STATE's attributes by name and never its children, and restores the mix
// from INSTRUMENTS_STATE by tag name (any case) except for unnamed groups, which take the
// first child element of their section. So nothing extra may go into INSTRUMENTS_STATE,
// and an extra root child would be one more thing for such a reader to step over; a
// child element of GLOBAL_STATE is never looked at. It also leaves GLOBAL_STATE's own
// attributes exactly as a document without trainers has them, and lets the trainers be
// dropped or kept as one unit.
namespace
{
namespace TrainerAttribute
{
constexpr const char* speedOn = "SPEED_ON";
constexpr const char* speedFrom = "SPEED_FROM";
constexpr const char* speedTo = "SPEED_TO";
constexpr const char* speedStep = "SPEED_STEP";
constexpr const char* fadeOn = "FADE_ON";
constexpr const char* fadeNode = "FADE_NODE";
constexpr const char* fadeStepDb = "FADE_STEP_DB";
} // namespace TrainerAttribute

void writeTrainers (juce::XmlElement& global, const LoopTrainer::Settings& trainers)
{
    namespace A = TrainerAttribute;
    auto* element = global.createNewChildElement (BookmarkDocument::trainersTag);
    element->setAttribute (A::speedOn, trainers.speedOn ? "1" : "0");
    element->setAttribute (A::speedFrom, juce::String (trainers.speedFrom));
    element->setAttribute (A::speedTo, juce::String (trainers.speedTo));
    element->setAttribute (A::speedStep, juce::String (trainers.speedStep));
    element->setAttribute (A::fadeOn, trainers.fadeOn ? "1" : "0");
    element->setAttribute (A::fadeNode, trainers.fadeNode);
    element->setAttribute (A::fadeStepDb, DecimalText::fromDouble ((double) trainers.fadeStepDb));
}

/** "1" or "0" and nothing else. */
std::optional<bool> switchValue (const juce::XmlElement& element, const char* name)
{
    if (! element.hasAttribute (name))
        return std::nullopt;
    const auto& text = element.getStringAttribute (name);
    if (text == "1")
        return true;
    if (text == "0")
        return false;
    return std::nullopt;
}
} // namespace

std::unique_ptr<juce::XmlElement> BookmarkDocument::capture (const PieceId* piece, const GlobalState& state,
                                                             const InstrumentMapper& catalogue)
{
    auto root = std::make_unique<juce::XmlElement> ("BOOKMARK");
    if (piece != nullptr)
        piece->writeTo (*root);

    auto* global = root->createNewChildElement ("GLOBAL_STATE");
    global->setAttribute ("POSITION", juce::String (state.position));
    global->setAttribute ("POSITION_MIN", DecimalText::fromDouble (state.lower));
    global->setAttribute ("POSITION_MAX", DecimalText::fromDouble (state.upper));
    global->setAttribute ("BOOKMARK_DESCRIPTION", state.description);
    global->setAttribute ("RANGE_ENABLED", state.rangeEnabled ? "1" : "0");
    if (state.speedPercent.has_value())
        global->setAttribute ("SPEED", juce::String (*state.speedPercent));
    // Only what a reader takes back is written.
    if (state.trainers.has_value() && LoopTrainer::isValid (*state.trainers))
        writeTrainers (*global, *state.trainers);

    catalogue.saveState (*root->createNewChildElement ("INSTRUMENTS_STATE"));
    return root;
}

BookmarkDocument::GlobalState BookmarkDocument::readGlobalState (const juce::XmlElement& document)
{
    GlobalState state;
    if (auto* global = document.getChildByName ("GLOBAL_STATE"))
    {
        // Bookmarks come from other people's lists: nothing out of bounds is passed on.
        state.position = juce::jmax ((juce::int64) 0, DecimalText::toInt64 (global->getStringAttribute ("POSITION", "0")));
        auto proportion = [global] (const char* name, double fallback) {
            const auto value = global->hasAttribute (name) ? DecimalText::toDouble (global->getStringAttribute (name)) : fallback;
            return std::isfinite (value) ? juce::jlimit (0.0, 1.0, value) : fallback;
        };
        state.lower = proportion ("POSITION_MIN", 0.0);
        state.upper = proportion ("POSITION_MAX", 1.0);
        state.description = global->getStringAttribute ("BOOKMARK_DESCRIPTION");
        state.rangeEnabled = DecimalText::toBool (global->getStringAttribute ("RANGE_ENABLED"));

        // A whole number of percent; anything else leaves the speed as it is.
        const auto speed = global->getStringAttribute ("SPEED").trim();
        const auto digits = speed.startsWithChar ('-') ? speed.substring (1) : speed;
        if (digits.isNotEmpty() && digits.length() <= 9 && digits.containsOnly ("0123456789"))
            state.speedPercent = juce::jlimit (-maxSpeedPercent, maxSpeedPercent, speed.getIntValue());

        state.trainers = readTrainers (document);
    }
    return state;
}

std::optional<LoopTrainer::Settings> BookmarkDocument::readTrainers (const juce::XmlElement& document)
{
    namespace A = TrainerAttribute;
    auto* global = document.getChildByName ("GLOBAL_STATE");
    if (global == nullptr)
        return std::nullopt;

    // The tag exactly as written; the first such element counts.
    const juce::XmlElement* element = nullptr;
    for (auto* child : global->getChildIterator())
        if (child->getTagName() == trainersTag)
        {
            element = child;
            break;
        }
    if (element == nullptr)
        return std::nullopt;

    // Every value must be there and within bounds: a part of the settings alone would
    // run a trainer the file's author never set up.
    const auto speedOn = switchValue (*element, A::speedOn);
    const auto fadeOn = switchValue (*element, A::fadeOn);
    const auto from = LoopTrainer::parseSpeedPercent (element->getStringAttribute (A::speedFrom));
    const auto to = LoopTrainer::parseSpeedPercent (element->getStringAttribute (A::speedTo));
    const auto step = LoopTrainer::parseSpeedStep (element->getStringAttribute (A::speedStep));
    const auto fadeStep = LoopTrainer::parseFadeStepDb (element->getStringAttribute (A::fadeStepDb));
    if (! speedOn || ! fadeOn || ! from || ! to || ! step || ! fadeStep || ! element->hasAttribute (A::fadeNode))
        return std::nullopt;

    LoopTrainer::Settings trainers;
    trainers.speedOn = *speedOn;
    trainers.speedFrom = *from;
    trainers.speedTo = *to;
    trainers.speedStep = *step;
    trainers.fadeOn = *fadeOn;
    trainers.fadeNode = element->getStringAttribute (A::fadeNode);
    trainers.fadeStepDb = *fadeStep;
    if (! LoopTrainer::isValid (trainers))
        return std::nullopt;
    return trainers;
}

std::unique_ptr<juce::XmlElement> BookmarkDocument::load (const Bookmark& bookmark)
{
    if (bookmark.file != juce::File() && bookmark.file.existsAsFile())
    {
        if (auto document = SafeXml::read (bookmark.file, SafeXml::Kind::bookmark))
            return std::move (document.root);
        return nullptr;
    }
    if (bookmark.templateDocument != nullptr)
        return std::make_unique<juce::XmlElement> (*bookmark.templateDocument);
    return nullptr;
}

bool BookmarkDocument::write (const juce::XmlElement& document, const juce::File& file)
{
    const auto text = document.toString();
    return FileReplacement::replaceWithData (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::pair<double, double> BookmarkDocument::resolveRange (double lower, double upper, double currentUpper)
{
    // The slider keeps lower <= upper by limiting the value being set.
    auto clamp = [] (double v) { return juce::jlimit (0.0, 1.0, std::isfinite (v) ? v : 0.0); };
    const auto l = clamp ((double) (float) lower), u = clamp ((double) (float) upper);
    auto min = juce::jmin (l, clamp (currentUpper));
    const auto max = juce::jmax (u, min);
    min = juce::jmin (l, max);
    return { min, max };
}

void BookmarkDocument::applyToEngine (const juce::XmlElement& document, PlaybackEngine& engine, InstrumentMapper& catalogue)
{
    if (document.getChildByName ("GLOBAL_STATE") != nullptr)
    {
        const auto state = readGlobalState (document);
        const auto [lower, upper] = resolveRange (state.lower, state.upper, engine.getLoopUpper());
        engine.setLoopRange (lower, upper);
        engine.setLoopEnabled (state.rangeEnabled);
        if (state.speedPercent.has_value())
        {
            engine.setTempoPercent (*state.speedPercent);
            engine.requestStretching (*state.speedPercent);
        }
        engine.requestSeek (juce::jmin (state.position, engine.getLength()), true);
    }

    if (auto* instruments = document.getChildByName ("INSTRUMENTS_STATE"))
        catalogue.restoreState (*instruments);
}

const char* BookmarkDocument::templateResourceName (int muteKeyboards1, int muteKeyboards2)
{
    if (muteKeyboards1 != 0 && muteKeyboards2 != 0)
        return "defaultBookmarkNoKeyboard12_xml";
    if (muteKeyboards1 != 0)
        return "defaultBookmarkNoKeyboard1_xml";
    if (muteKeyboards2 != 0)
        return "defaultBookmarkNoKeyboard2_xml";
    return "defaultBookmark_xml";
}
