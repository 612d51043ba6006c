// quintara-install PACKAGE
//
// Installs a piece package (".qnt") or a piece folder into the user's libraries with the
// player's own installer, prints where it went and exits 0; on failure prints the
// installer's message and exits 1. For people who deploy pieces to many machines, and for
// tests.

#include "pieces/EngineObjects.h"
#include "pieces/PackageInstaller.h"

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: quintara-install PACKAGE.qnt|PIECE_FOLDER" << std::endl;
        return 2;
    }

    const auto package = juce::File::getCurrentWorkingDirectory().getChildFile (juce::CharPointer_UTF8 (argv[1]));
    PackageInstaller::Options options;
    options.status = [] (const juce::String& text) { std::cout << text << std::endl; };
    const auto result = PackageInstaller::install (package, options);

    int status = 0;
    if (result)
    {
        std::cout << "installed " << result.piece.composerName << " / " << result.piece.pieceName << " into "
                  << result.folder.getFullPathName() << std::endl;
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
