#include "core/SafePath.h"

#include "core/StrictUtf8.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace
{
/** The path with the links of its longest existing part resolved, and the rest of it
    appended as it is (its names were checked not to climb). Empty when a link on the
    way cannot be resolved (a dangling link would lead wherever it names once created). */
juce::String resolveExisting (const juce::String& path)
{
    juce::String existing = path;
    juce::StringArray rest;
    for (;;)
    {
        char resolved[PATH_MAX];
        if (::realpath (existing.toRawUTF8(), resolved) != nullptr)
        {
            juce::String base;
            if (! StrictUtf8::toString (resolved, std::strlen (resolved), base))
                return {};
            for (const auto& name : rest)
                base = (base.endsWithChar ('/') ? base : base + "/") + name;
            return base;
        }

        struct stat info;
        if (::lstat (existing.toRawUTF8(), &info) == 0)
            return {};

        const int slash = existing.lastIndexOfChar ('/');
        if (slash < 0)
            return {};
        rest.insert (0, existing.substring (slash + 1));
        existing = slash == 0 ? juce::String ("/") : existing.substring (0, slash);
    }
}
} // namespace

juce::String SafePath::checkName (const juce::String& name, Depth depth)
{
    if (name.isEmpty())
        return "the name is empty";
    if (! StrictUtf8::isValid (name))
        return "the name is not valid UTF-8";

    const auto shown = "\"" + name.substring (0, 60) + (name.length() > 60 ? "...\"" : "\"");
    if ((int) name.getNumBytesAsUTF8() > maxNameBytes)
        return "the name " + name.substring (0, 40) + "... is longer than " + juce::String (maxNameBytes) + " bytes";
    for (auto c : name)
        if (c < 0x20 || c == 0x7f)
            return "the name " + shown.replaceCharacters ("\r\n\t", "   ") + " holds control characters";
    if (name.containsChar ('\\'))
        return "the name " + shown + " holds a backslash";
    if (name.startsWithChar ('/'))
        return "the name " + shown + " is an absolute path";
    if (name.startsWithChar ('~'))
        return "the name " + shown + " begins with \"~\"";
    if (depth == Depth::singleName && name.containsChar ('/'))
        return "the name " + shown + " holds a \"/\"";

    auto parts = juce::StringArray::fromTokens (name, "/", "");
    if (depth == Depth::relativePath && name.endsWithChar ('/'))
        parts.remove (parts.size() - 1);
    for (const auto& part : parts)
    {
        if (part.isEmpty() || part == "." || part == "..")
            return "the name " + shown + " leaves its folder";
        // JUCE's folder listings skip every name made only of dots: a file named so could
        // be written but never listed, moved or removed again.
        if (part.containsOnly ("."))
            return "the name " + shown + " has a part made only of dots";
        // A part that begins with "~" is the home folder to whatever joins it alone later.
        if (part.startsWithChar ('~'))
            return "the name " + shown + " has a part that begins with \"~\"";
        if ((int) part.getNumBytesAsUTF8() > maxComponentBytes)
            return "the name " + shown + " has a part longer than " + juce::String (maxComponentBytes) + " bytes";
    }
    return {};
}

bool SafePath::staysInside (const juce::File& outer, const juce::File& inner)
{
    const auto resolvedOuter = resolveExisting (outer.getFullPathName());
    const auto resolvedInner = resolveExisting (inner.getFullPathName());
    if (resolvedOuter.isEmpty() || resolvedInner.isEmpty())
        return false;
    if (resolvedInner == resolvedOuter)
        return true;
    const auto prefix = resolvedOuter.endsWithChar ('/') ? resolvedOuter : resolvedOuter + "/";
    return resolvedInner.startsWith (prefix);
}

namespace
{
juce::File joinChecked (const juce::File& folder, const juce::String& name, SafePath::Depth depth, juce::String* why,
                        bool lastMayBeALink)
{
    auto refuse = [why] (const juce::String& reason) {
        if (why != nullptr)
            *why = reason;
        return juce::File();
    };

    if (folder == juce::File())
        return refuse ("there is no folder to join the name to");
    if (const auto problem = SafePath::checkName (name, depth); problem.isNotEmpty())
        return refuse (problem);

    auto relative = name;
    if (relative.endsWithChar ('/'))
        relative = relative.dropLastCharacters (1);
    // Joined by text: every component was checked above, so nothing is read as "~" or "..".
    const juce::File joined (folder.getFullPathName() + "/" + relative);
    if (! SafePath::staysInside (folder, lastMayBeALink ? joined.getParentDirectory() : joined))
        return refuse ("the name \"" + name.substring (0, 60) + "\" leads outside " + folder.getFullPathName());
    if (why != nullptr)
        why->clear();
    return joined;
}
} // namespace

juce::File SafePath::join (const juce::File& folder, const juce::String& name, Depth depth, juce::String* why)
{
    return joinChecked (folder, name, depth, why, false);
}

juce::File SafePath::joinEntry (const juce::File& folder, const juce::String& name, Depth depth, juce::String* why)
{
    return joinChecked (folder, name, depth, why, true);
}
