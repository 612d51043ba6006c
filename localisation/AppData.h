#pragma once

/** What the application remembers between runs besides the language: whether the
    welcome window has been shown (tutorialLevel 1) or not yet (0). */
struct AppData
{
    int tutorialLevel = 0;
};
