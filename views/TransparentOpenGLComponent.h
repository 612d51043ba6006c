#pragma once

#include <juce_opengl/juce_opengl.h>

/** A plain component that is also an OpenGL renderer. Its renderer operations draw
    nothing: the views are painted as ordinary components, through the views window's
    OpenGL context when one is attached, so they stay transparent where they paint
    nothing. Message thread. */
class TransparentOpenGLComponent : public juce::Component,
                                   public juce::OpenGLRenderer
{
public:
    TransparentOpenGLComponent() { setOpaque (false); }

    void newOpenGLContextCreated() override {}
    void renderOpenGL() override {}
    void openGLContextClosing() override {}
};
