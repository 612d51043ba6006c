/*
 * Replaces the user's dialogs with prepared answers, so code that asks questions runs straight
 * through in a test. The test queues replies in the order the dialogs will appear; a question
 * notes itself in asked, takes the front reply and calls its callback before it returns. Replies
 * carry no dialog kind, so order alone matches them to questions.
 */
#pragma once

#include "pieces/ui/library/UserDialogs.h"

#include <deque>

/** Stands in for the user: every dialog is recorded as "kind: title" and answered at once
    from the queue (an empty queue cancels). In place for the life of the object. */
struct ScriptedDialogs : UserDialogs
{
    struct Reply
    {
        int result = 0;
        juce::String text;
        int index = -1;
        juce::File file;
    };

    ScriptedDialogs() { UserDialogs::setInstance (this); }
    /* Sets null rather than the instance found before, so objects of this type must not be nested. */
    ~ScriptedDialogs() override { UserDialogs::setInstance (nullptr); }

    void reply (int result, const juce::String& text = {}, int index = -1) { replies.push_back ({ result, text, index, {} }); }
    void replyFile (const juce::File& file) { replies.push_back ({ 1, {}, -1, file }); }

    void confirm (const juce::String& title, const juce::String&, Answer answer) override
    {
        asked.add ("confirm: " + title);
        answer (next().result);
    }
    void yesNoCancel (const juce::String& title, const juce::String&, Answer answer) override
    {
        asked.add ("yesNoCancel: " + title);
        answer (next().result);
    }
    void choose (const juce::String& title, const juce::String&, const juce::String&, const juce::StringArray& items, bool,
                 const juce::String& initialText, Choice choice) override
    {
        asked.add ("choose: " + title);
        offered = items;
        offeredText = initialText;
        /* The reply leaves the queue before the callback runs, so a dialog opened from inside the
           callback takes the following one. */
        const auto r = next();
        choice (r.result, r.text, r.index);
    }
    void chooseFile (const juce::String& title, const juce::String& patterns, std::function<void (const juce::File&)> chosen) override
    {
        asked.add ("chooseFile: " + title);
        filePatterns = patterns;
        /* Only the file is passed on; with no reply queued that is an empty File. */
        chosen (next().file);
    }
    void chooseSaveFile (const juce::String& title, const juce::File& initial, const juce::String& patterns,
                         std::function<void (const juce::File&)> chosen) override
    {
        asked.add ("chooseSaveFile: " + title + ": " + initial.getFileName());
        filePatterns = patterns;
        chosen (next().file);
    }
    void okOrOther (const juce::String& title, const juce::String&, Answer answer) override
    {
        asked.add ("okOrOther: " + title);
        answer (next().result);
    }
    void tell (juce::MessageBoxIconType, const juce::String& title, const juce::String& message) override
    {
        /* Takes no reply from the queue, so a test must not queue one for it. */
        asked.add ("tell: " + title + ": " + message);
    }

    Reply next()
    {
        if (replies.empty())
            return {};
        auto r = replies.front();
        replies.pop_front();
        return r;
    }

    std::deque<Reply> replies;
    /* asked grows for the object's whole life; offered and the two strings below keep only the
       latest values. */
    juce::StringArray asked, offered;
    juce::String offeredText, filePatterns;
};
