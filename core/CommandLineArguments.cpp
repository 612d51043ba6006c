/*
 * Sorts the command line into valid and refused arguments, makes relative paths absolute, and
 * reads numeric option values within limits.
 */
#include "core/CommandLineArguments.h"

#include "core/StrictUtf8.h"

CommandLineArguments::CommandLineArguments (int argc, char* argv[])
{
    if (argc > 0 && argv != nullptr)
        checkedArgv.push_back (argv[0]);

    for (int i = 1; i < argc && argv != nullptr; ++i)
    {
        juce::String arg;
        if (argv[i] == nullptr || ! StrictUtf8::toString (argv[i], std::strlen (argv[i]), arg))
        {
            refused.add ("argument " + juce::String (i) + " is not valid UTF-8 and was ignored");
            continue;
        }
        checkedArgv.push_back (argv[i]);
        checked.add (arg);

        // Empty arguments, options and absolute paths stay as typed. Started in /music, "a.xml"
        // becomes "/music/a.xml", while checked keeps "a.xml".
        const bool relativePath = arg.isNotEmpty() && ! arg.startsWithChar ('-') && ! juce::File::isAbsolutePath (arg);
        arguments.add (relativePath ? absolutePath (arg).getFullPathName() : arg);
    }
    // Ends the array with a null pointer, as C programs expect of argv.
    checkedArgv.push_back (nullptr);
}

juce::File CommandLineArguments::absolutePath (const juce::String& path)
{
    if (path.startsWithChar ('/'))
        return juce::File (path);
    return juce::File (juce::File::getCurrentWorkingDirectory().getFullPathName() + "/" + path);
}

bool CommandLineArguments::number (const juce::String& option, const juce::String& text, double low, double high,
                                   double& result, juce::String& error)
{
    const auto trimmed = text.trim();
    // Both limits are allowed: from 0 to 10, " 10 " passes and "11" does not. On failure result
    // stays unchanged and error quotes the untrimmed text.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.-+eE") || trimmed.getDoubleValue() < low
        || trimmed.getDoubleValue() > high)
    {
        error = option + " takes a number from " + juce::String (low) + " to " + juce::String (high) + ", not \"" + text + "\"";
        return false;
    }
    result = trimmed.getDoubleValue();
    return true;
}
