// quintara-install [--replace] PACKAGE
//
// Installs a piece package (".qnt") or a piece folder into the store library with the
// player's own installer, prints where it went and exits 0; on failure prints the
// installer's message and exits 1. An installed piece of the same name is replaced (its
// bookmarks and the user's documents kept) only when the user agrees: asked on a
// terminal, or given --replace; otherwise it is kept and the tool exits 1. What an
// installation killed half-way left (its scratch folder, a piece set aside) is settled
// first. For people who deploy pieces to many machines, and for tests.

#include "core/CommandLineArguments.h"
#include "pieces/EngineObjects.h"
#include "pieces/LibraryPaths.h"
#include "pieces/PackageInstaller.h"

#include <iostream>
#include <string>
#include <unistd.h>

namespace
{
const char* const usageText = "usage: quintara-install [--replace] PACKAGE.qnt|PIECE_FOLDER";
}

int main (int argc, char* argv[])
{
    const CommandLineArguments commandLine (argc, argv);
    if (! commandLine.getRefused().isEmpty())
    {
        std::cerr << "quintara-install: " << commandLine.getRefused().joinIntoString ("; ") << std::endl;
        return 2;
    }
    auto arguments = commandLine.getCheckedArguments();
    if (arguments.contains ("--help"))
    {
        std::cout << usageText << std::endl;
        return 0;
    }
    const bool replace = ! arguments.isEmpty() && arguments[0] == "--replace";
    if (replace)
        arguments.remove (0);
    if (arguments.size() != 1)
    {
        std::cerr << usageText << std::endl;
        return 2;
    }

    // What a killed run (of this tool or of the player) left is settled first, as the player
    // does when it starts; while another process installs, its scratch folder is its own.
    PackageInstaller::settleInterruptedInstallations();

    const auto package = CommandLineArguments::absolutePath (arguments[0]);
    PackageInstaller::Options options;
    options.status = [] (const juce::String& text) { std::cout << text << std::endl; };
    options.confirmReplace = [replace] (const PieceId& piece) {
        if (replace)
            return true;
        if (! ::isatty (STDIN_FILENO))
            return false;
        std::cout << PackageInstaller::replaceQuestion << " (" << LibraryPaths::displayName (piece) << ") [y/N] " << std::flush;
        std::string answer;
        // An answer ended by end of input (Ctrl+D) leaves the terminal on the question's line.
        if (! std::getline (std::cin, answer))
        {
            std::cout << std::endl;
            return false;
        }
        return answer == "y" || answer == "Y" || answer == "yes";
    };
    const auto result = PackageInstaller::install (package, options);

    int status = 0;
    if (result)
    {
        std::cout << "installed " << result.piece.composerName << " / " << result.piece.pieceName << " into "
                  << result.folder.getFullPathName() << std::endl;
    }
    else if (result.kept)
    {
        std::cerr << "quintara-install: " << result.title << " (" << result.folder.getFullPathName()
                  << "; give --replace to replace it)" << std::endl;
        status = 1;
    }
    else
    {
        std::cerr << "quintara-install: " << result.title << " " << PackageInstaller::contactMessage << " ("
                  << result.detail << ")" << std::endl;
        status = 1;
    }

    EngineObjects::deleteAll();
    return status;
}
