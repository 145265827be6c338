/*
 * Builds the plug-in window's shell: a content component laid out at a fixed design size and
 * scaled by a transform to fit the window, with a header, a footer of chips and the skin's
 * background. The constructor wires the parts, and finishSetup then sets limits and sizes, which
 * triggers the first layout. A resize rescales at once and starts a timer; when it settles, the
 * aspect ratio is corrected and the renderer restored. The chosen skin lives in a settings file
 * shared by the process, which is vetted before JUCE parses it.
 */
#include "framework/ui/VarnelEditor.h"

#include "framework/processor/UntrustedXml.h"
#include "framework/processor/VarnelProcessor.h"
#include "framework/ui/Help.h"
#include "framework/ui/Icons.h"

#include <cmath>

namespace varnel
{
namespace
{
    const juce::String skinKey { "skin" };
    const juce::String darkSkinValue { "dark" };
    // Written for each skin other than studio. On reading, only "dark" is compared, so an unknown
    // or missing value also gives the light skin.
    const juce::String lightSkinValue { "instrument" };

    /** The settings file holds one short key; anything this large was not written by us. */
    constexpr juce::int64 largestSettingsFile = 256 * 1024;

    constexpr int noiseSize = 128;
    // A fixed seed gives the same texture on each run, so the background does not differ between
    // windows.
    constexpr juce::int64 noiseSeed = 0x5eed;
    constexpr int noiseAlphas = 7; // 0 to 6 of 255

    constexpr int bypassChipWidth = 96;
    constexpr int deltaChipWidth = 84;
    constexpr int matchChipWidth = 104;
    const juce::String bypassHelp { "Bypass: effect off, no clicks. Alt-click = A/B at equal loudness (Match)" };
    const juce::String deltaHelp { "Delta: listen to what the effect adds or removes (wet minus dry)" };
    const juce::String matchHelp { "Match: level the effect to the input's loudness for a fair bypass A/B" };

    // Relative error of the aspect ratio. For a 1000 x 600 design, 1003 x 600 is off by 0.003 and
    // accepted, while 1010 x 600 is off by 0.01 and corrected.
    constexpr double aspectTolerance = 0.004;
    constexpr int hostSizeTolerance = 2;
    const juce::String softwareRenderer { "Software Renderer" };

    // The light skin's panel inside the content, and the working area inside the panel.
    constexpr int panelLeft = 12, panelTop = 10, panelRight = 12, panelBottom = 16;
    // These margins are measured from the content's edges, not from the panel's: the working area
    // starts 26 - 12 = 14 units inside the panel at the sides and 4 inside it at top and bottom.
    constexpr int workLeft = 26, workTop = 14, workRight = 26, workBottom = 20;
    constexpr float panelCorner = 14.0f;
    constexpr float panelShadowAlpha = 0.1f;
    constexpr float panelHighlightAlpha = 0.5f;
    constexpr float panelDotDiameter = 2.4f;

    // The Studio skin's background glows.
    constexpr float glowPrimaryAlpha = 0.1f;
    constexpr float glowSecondaryAlpha = 0.06f;

    juce::PropertiesFile::Options settingsOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "settings";
        options.filenameSuffix = ".xml";
        options.folderName = "Fenwar";
        options.osxLibrarySubFolder = "Application Support";
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        return options;
    }

    juce::File settingsFileLocation()
    {
#if JUCE_LINUX || JUCE_BSD
        // JUCE's default on Linux is ~/Fenwar; settings belong in the XDG config folder.
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
            .getChildFile ("Fenwar")
            .getChildFile ("settings.xml");
#else
        return settingsOptions().getDefaultFile();
#endif
    }

    // PROPERTIES is the root tag JUCE gives its XML property files. Null, the result of a failed
    // parse, is refused as well.
    bool isSettingsRoot (const juce::XmlElement* xml) { return xml != nullptr && xml->hasTagName ("PROPERTIES"); }

    /** Sets a settings file aside when it is not one that JUCE's parser may read, so that the
        settings open with their defaults and the user's file is kept for inspection. */
    void vetSettingsFile (const juce::File& file)
    {
        if (! file.exists())
            return;

        if (const auto xml = parseUntrustedXmlFile (file, largestSettingsFile); isSettingsRoot (xml.get()))
            return;

        // A free name is picked, so a file set aside earlier is not overwritten by the next one.
        const auto aside =
            file.getSiblingFile (file.getFileNameWithoutExtension() + ".refused.xml").getNonexistentSibling (false);
        if (! file.moveFileTo (aside))
            file.deleteRecursively(); // never let JUCE's parser see it
    }

    // The PropertiesFile constructor reads its file straight away, so the vetting has to happen
    // while its argument is being worked out; afterwards would be too late.
    juce::File vettedSettingsFile()
    {
        const auto file = settingsFileLocation();
        vetSettingsFile (file);
        return file;
    }

    // Drops the sign, which updateMatchChip puts in front itself: -3.5 gives "3.5".
    juce::String magnitudeWithOneDecimal (float db) { return juce::String (std::abs (db), 1); }
} // namespace

bool isAcceptableSettingsText (const juce::String& text)
{
    const auto xml = parseUntrustedXml (text);
    return isSettingsRoot (xml.get());
}

juce::PropertiesFile& uiSettings()
{
    // Built by the first call and shared by later ones, so editors in the same process see one set
    // of values.
    static juce::PropertiesFile settings (vettedSettingsFile(), settingsOptions());
    return settings;
}

void reloadUiSettings()
{
    auto& settings = uiSettings();
    vetSettingsFile (settings.getFile());
    // A reload adds the keys found in the file but does not remove others, so without the clear a
    // key that has gone from the file would live on in memory. The vetting comes first because
    // reload parses the file again.
    settings.getAllProperties().clear();
    settings.reload();
}

juce::Image makeNoiseTexture (int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Random random (noiseSeed);

    // Each pixel is white with an alpha of at most 6 of 255, about 2.4 percent, so the tiled
    // result is a faint grain over the gradients.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixelAt (x, y, juce::Colours::white.withAlpha ((juce::uint8) random.nextInt (noiseAlphas)));

    return image;
}

// With no default component, the editor gaining focus does not pass it to the first control; a
// control gets it only when the user moves there.
juce::Component* NoDefaultFocusTraverser::getDefaultComponent (juce::Component*) { return nullptr; }

//==============================================================================
VarnelEditor::Content::Content()
{
    noise = makeNoiseTexture (noiseSize);
    // Tells JUCE to paint nothing behind this component, so each skin branch in paint has to begin
    // by filling the whole area.
    setOpaque (true);
}

void VarnelEditor::Content::resized()
{
    // The hook is empty until the editor's constructor sets it. chooseSkin also calls this method
    // directly to lay out again at an unchanged size.
    if (onLayout)
        onLayout (getLocalBounds());
}

void VarnelEditor::Content::paint (juce::Graphics& g)
{
    const auto& p = currentPalette();
    const auto bounds = getLocalBounds().toFloat();
    const float w = bounds.getWidth(), h = bounds.getHeight();

    switch (p.skin)
    {
        case Skin::blackGlass: g.fillAll (tessel::glassBlack); break;

        case Skin::studio:
            g.setGradientFill (juce::ColourGradient::vertical (p.panel, 0.0f, p.bg, h));
            g.fillRect (bounds);
            // A radial glow: the second point only sets the radius, here (0.75 - 0.05) * h, which
            // is 350 at a height of 500. The glow below sits on the bottom edge with a radius of
            // 0.65 * h.
            g.setGradientFill (juce::ColourGradient (p.accent.primary.withAlpha (glowPrimaryAlpha), 0.18f * w,
                                                     0.05f * h, juce::Colours::transparentBlack, 0.18f * w, 0.75f * h,
                                                     true));
            g.fillRect (bounds);
            g.setGradientFill (juce::ColourGradient (p.accent.secondary.withAlpha (glowSecondaryAlpha), 0.9f * w, h,
                                                     juce::Colours::transparentBlack, 0.9f * w, 0.35f * h, true));
            g.fillRect (bounds);
            // The grain goes on last, over both glows, to break up visible bands in the gradients.
            g.setTiledImageFill (noise, 0, 0, 1.0f);
            g.fillRect (bounds);
            break;

        case Skin::instrument: paintPanel (g); break;
    }
}

void VarnelEditor::Content::paintPanel (juce::Graphics& g)
{
    const auto& p = currentPalette();
    g.fillAll (p.shade);

    // layoutShell empties the panel for other skins and clamps it at 0 in a tiny window; then only
    // the background is wanted.
    if (panelBounds.getWidth() <= 0.0f || panelBounds.getHeight() <= 0.0f)
        return;

    const float px = panelBounds.getX(), py = panelBounds.getY();
    const float pw = panelBounds.getWidth(), ph = panelBounds.getHeight();

    // Painted from back to front: the shadow 10 units down, the panel's edge 6 units down, then
    // the face. Only the strips below the face stay visible, and the bottom margin of 16 has room
    // for them.
    g.setColour (juce::Colours::black.withAlpha (panelShadowAlpha));
    g.fillRoundedRectangle (px - 2.0f, py + 10.0f, pw + 4.0f, ph, panelCorner);
    g.setColour (p.bg);
    g.fillRoundedRectangle (px, py + 6.0f, pw, ph, panelCorner);
    g.setColour (p.well);
    g.fillRoundedRectangle (panelBounds, panelCorner);
    g.setColour (juce::Colours::white.withAlpha (panelHighlightAlpha));
    // The highlight runs between the rounded corners: a panel 600 wide gets a line of 600 - 28 =
    // 572. The clamp covers panels narrower than two corners.
    g.fillRect (px + panelCorner, py + 1.0f, juce::jmax (0.0f, pw - 2.0f * panelCorner), 1.0f);

    g.setColour (p.textMuted);
    for (auto centre : { juce::Point<float> (px + pw - 9.0f, py + ph - 9.0f),
                         { px + pw - 14.0f, py + ph - 9.0f },
                         { px + pw - 9.0f, py + ph - 14.0f } })
        g.fillEllipse (juce::Rectangle<float> (panelDotDiameter, panelDotDiameter).withCentre (centre));
}

//==============================================================================
void VarnelEditor::Constrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                             const juce::Rectangle<int>& limits, bool isStretchingTop,
                                             bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    // While our corner is dragged, the aspect ratio is held live. Other size changes take the path
    // below.
    if (isCornerDrag && isCornerDrag())
    {
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop,
                                                       isStretchingLeft, isStretchingBottom, isStretchingRight);
        return;
    }

    const auto ratio = getFixedAspectRatio();
    // The ratio is lifted for this one check, and no edge is reported as moving, so a host's size
    // is held to the limits but not reshaped while it is still changing. settleResize corrects the
    // shape afterwards. The ratio must be put back, since the next corner drag relies on it.
    setFixedAspectRatio (0.0);
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, false, false, false, false);
    setFixedAspectRatio (ratio);
}

//==============================================================================
VarnelEditor::CornerResizer::CornerResizer (VarnelEditor& editor, juce::ComponentBoundsConstrainer& constrainer)
    : juce::ResizableCornerComponent (&editor, &constrainer), owner (editor)
{}

bool VarnelEditor::CornerResizer::hitTest (int x, int y)
{
    if (! juce::ResizableCornerComponent::hitTest (x, y))
        return false;

    // The corner lies on top of the content and would take clicks meant for controls under it. It
    // claims the point only over bare content, the footer's own background or nothing; over a chip
    // in the footer it answers false and the click goes through. The point is converted because
    // the content is scaled.
    auto& content = owner.content;
    const auto* below =
        content.getComponentAt (content.getLocalPoint (this, juce::Point<float> ((float) x, (float) y)));
    return below == nullptr || below == &content || below == &owner.footer;
}

//==============================================================================
VarnelEditor::VarnelEditor (VarnelProcessor& processorToEdit, const juce::String& productName, Accent productAccent,
                            int designWidth, int designHeight)
    : juce::AudioProcessorEditor (processorToEdit), processor (processorToEdit), baseWidth (designWidth),
      baseHeight (designHeight), accent (productAccent), lookAndFeel (sharedLookAndFeel()),
      header (processorToEdit, productName), footer (content),
      // The processor's gesture listener records the chip's undo step; an undo manager on the
      // attachment would open a second transaction of its own.
      bypassChip ("Bypass", dynamic_cast<juce::RangedAudioParameter*> (processorToEdit.getBypassParameter()), nullptr),
      deltaChip ("Delta", nullptr, nullptr), matchChip ("Match", nullptr, nullptr),
      isMouseButtonDown ([] { return juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown(); }),
      refreshTimer ([this] { updateMatchChip(); }), settleTimer ([this] { settleResize(); }),
      hostCheckTimer ([this] { checkHostSize(); })
{
    pinGraphicsLibraries();
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    // The palette and the look and feel are set up before any child is added, so the children
    // start with the skin in force.
    applySkinFromSettings();
    setLookAndFeel (lookAndFeel.get());
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    // The default look and feel is shared by all editors in the process; the count lets the last
    // one to close take it back.
    ++openEditorCount;

    addAndMakeVisible (content);
    content.addAndMakeVisible (header);
    content.addAndMakeVisible (footer);

    // Should the bypass parameter be missing or not a ranged one, the cast yields null and this
    // chip keeps its state itself.
    bypassChip.setIcon (bypassIcon());
    bypassChip.setAlert (true);
    setHelp (bypassChip, bypassHelp);
    bypassChip.onAltClick = [this] { matchedBypassClicked(); };
    footer.addItem (&bypassChip, bypassChipWidth);

    setHelp (deltaChip, deltaHelp);
    // setOn comes before the hook is assigned and runs no hook anyway, so opening the editor shows
    // the processor's state without writing to it.
    deltaChip.setOn (processor.deltaOn.load());
    deltaChip.onToggle = [this] (bool on) { deltaToggled (on); };
    footer.addItem (&deltaChip, deltaChipWidth);

    setHelp (matchChip, matchHelp);
    matchChip.setOn (processor.levelMatchOn.load());
    matchChip.onToggle = [this] (bool on) { matchToggled (on); };
    footer.addItem (&matchChip, matchChipWidth);

    // The match state and gain belong to the processor and can change without a click here, so
    // they are polled.
    refreshTimer.startTimerHz (refreshRateHz);

    header.onInterfaceScale = [this] (float scale) { setInterfaceScale (scale); };
    header.onSkinChosen = [this] (Skin skin) { chooseSkin (skin); };
    // Nothing has a size yet: finishSetup sizes the content, and that runs this layout for the
    // first time.
    content.onLayout = [this] (juce::Rectangle<int> bounds) { layoutShell (bounds); };
}

VarnelEditor::~VarnelEditor()
{
    // Detached here, while the look and feel still exists; JUCE requires that no component uses
    // one that is being destroyed.
    setLookAndFeel (nullptr);
    if (--openEditorCount == 0)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    // A peer of our own (an editor put on the desktop directly) must not keep the constrainer.
    if (auto* peer = isOnDesktop() ? getPeer() : nullptr)
        peer->setConstrainer (nullptr);

    hostCheckTimer.stopTimer();
    settleTimer.stopTimer();
    refreshTimer.stopTimer();
}

void VarnelEditor::pinGraphicsLibraries()
{
    if (graphicsLibrariesPinned)
        return;

    // Set first, so that a failed attempt is never repeated.
    graphicsLibrariesPinned = true;

#if JUCE_WINDOWS
    // Keeps the graphics libraries loaded until the process ends, also after this plug-in's library
    // is unloaded. A library that is not loaded now is left alone.
    juce::DynamicLibrary kernel;
    if (! kernel.open ("kernel32.dll"))
        return;

    using GetModuleHandleExW = int (__stdcall*) (unsigned long, const wchar_t*, void**);
    constexpr unsigned long pinFlag = 1; // GET_MODULE_HANDLE_EX_FLAG_PIN

    // Looked up at run time; when the function is not found, nothing is pinned and the editor
    // opens as usual.
    if (auto pin = (GetModuleHandleExW) kernel.getFunction ("GetModuleHandleExW"))
    {
        for (const auto* library : { L"d2d1.dll", L"d3d11.dll", L"dxgi.dll", L"dcomp.dll", L"dwrite.dll" })
        {
            // The call needs somewhere to put the handle, but neither it nor the result is used: a
            // failure means only that this library is not pinned.
            void* handle = nullptr;
            pin (pinFlag, library, &handle);
        }
    }

    kernel.close();
#endif
}

void VarnelEditor::applySkinFromSettings()
{
    const auto stored = uiSettings().getValue (skinKey, lightSkinValue);
    applySkinInForce (stored == darkSkinValue ? Skin::studio : Skin::instrument);
}

void VarnelEditor::applySkinInForce (Skin userSkin)
{
    // A copy is passed on, so the editor's own accent stays as constructed and each later skin
    // change starts from it.
    auto accentCopy = accent;
    applySkin (skinInForce (userSkin), accentCopy);
    applyPaletteToLookAndFeel (*lookAndFeel);
}

std::unique_ptr<juce::ComponentTraverser> VarnelEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<NoDefaultFocusTraverser>();
}

void VarnelEditor::paint (juce::Graphics& g)
{
    // Only the margins around the content: it paints every pixel of its own, but JUCE leaves a
    // scaled child in its parent's clip, and filling the whole window under it on every frame
    // would cost as much as a frame of the meter screen.
    const auto covered = content.getBounds().toFloat().transformedBy (content.getTransform());
    // Rounded inwards, so that pixels the content covers only in part are still painted here:
    // edges at 10.4 and 989.6 exclude 11 to 989. Rounding outwards could leave a thin unpainted
    // seam.
    const auto inner =
        juce::Rectangle<float>::leftTopRightBottom (std::ceil (covered.getX()), std::ceil (covered.getY()),
                                                    std::floor (covered.getRight()), std::floor (covered.getBottom()))
            .toNearestInt();
    if (content.isVisible() && ! inner.isEmpty())
        g.excludeClipRegion (inner);

    if (g.isClipEmpty())
        return;

    const auto& p = currentPalette();
    g.fillAll (p.skin == Skin::blackGlass ? tessel::glassBlack : p.shade);
}

//==============================================================================
void VarnelEditor::layoutShell (juce::Rectangle<int> bounds)
{
    auto area = bounds;

    if (currentPalette().skin == Skin::instrument)
    {
        content.panelBounds = juce::Rectangle<int> (bounds.getX() + panelLeft, bounds.getY() + panelTop,
                                                    juce::jmax (0, bounds.getWidth() - panelLeft - panelRight),
                                                    juce::jmax (0, bounds.getHeight() - panelTop - panelBottom))
                                  .toFloat();
        // In a content of 1000 x 600 this leaves 1000 - 52 = 948 by 600 - 34 = 566 for header,
        // footer and content.
        area = { bounds.getX() + workLeft, bounds.getY() + workTop,
                 juce::jmax (0, bounds.getWidth() - workLeft - workRight),
                 juce::jmax (0, bounds.getHeight() - workTop - workBottom) };
    }
    else
    {
        // Cleared so that a panel from the light skin does not outlast a change of skin.
        content.panelBounds = {};
    }

    // The header takes its height first, the footer what it needs of the rest, and layoutContent
    // gets the remainder, which may be empty in a very small area.
    header.setBounds (area.removeFromTop (juce::jmin (headerHeight, area.getHeight())));
    footer.setBounds (area.removeFromBottom (juce::jmin (footerHeight, area.getHeight())));
    layoutContent (area);
}

void VarnelEditor::finishSetup()
{
    setOpaque (true);

    constrainer.setFixedAspectRatio ((double) baseWidth / (double) baseHeight);
    constrainer.setSizeLimits (juce::roundToInt (minimumScale * (float) baseWidth),
                               juce::roundToInt (minimumScale * (float) baseHeight),
                               juce::roundToInt (maximumScale * (float) baseWidth),
                               juce::roundToInt (maximumScale * (float) baseHeight));
    // The null test matters: the constrainer is handed over before the corner resizer is created a
    // few lines below.
    constrainer.isCornerDrag = [this]
    { return resizableCorner != nullptr && resizableCorner->isMouseButtonDown (false); };
    setConstrainer (&constrainer);
    // The host may resize; the corner resizer is our own (JUCE positions and shows it like its own).
    setResizable (true, false);
    resizableCorner = std::make_unique<CornerResizer> (*this, constrainer);
    addChildComponent (*resizableCorner);
    resizableCorner->setAlwaysOnTop (true);

    // The content keeps this size for good; a window resize changes only its transform, so
    // children are laid out in design units.
    content.setSize (baseWidth, baseHeight);

    const auto scale = juce::jlimit (minimumScale, maximumScale, processor.getUiScale());
    // Reopens at the processor's stored scale, limited to the allowed range: 1.25 on a 1000 x 600
    // design, if within it, gives 1250 x 750.
    setSize (juce::roundToInt ((float) baseWidth * scale), juce::roundToInt ((float) baseHeight * scale));

    // The starting point from which settleResize later judges whether width or height was changed
    // more.
    settledWidth = getWidth();
    settledHeight = getHeight();
}

void VarnelEditor::resized()
{
    // The smaller ratio makes the whole design fit, and the rest becomes equal margins. A 1000 x
    // 600 design in a 1200 x 600 window gets scale 1 and a left offset of 100; the floor keeps
    // offsets on whole units.
    const float scale = juce::jmin ((float) getHeight() / (float) baseHeight, (float) getWidth() / (float) baseWidth);
    content.setTransform (juce::AffineTransform::scale (scale).translated (
        std::floor (((float) getWidth() - scale * (float) baseWidth) * 0.5f),
        std::floor (((float) getHeight() - scale * (float) baseHeight) * 0.5f)));

    processor.setUiScale (scale);

    // Written as a negation so that NaN stops here too. The scaling above has been done by then;
    // only the renderer switch and the settling are left out.
    if (! (renderScale > 0.0f))
        return;

    // The first step of a resize switches the renderer; further steps only restart the timer, so
    // settleResize runs once the size has been still for settleDelayMs.
    if (! liveResize)
    {
        liveResize = true;
        useSoftwareRenderer();
    }

    settleTimer.startTimer (settleDelayMs);
}

void VarnelEditor::useSoftwareRenderer()
{
    auto* peer = getPeer();
    if (peer == nullptr)
        return;

    const int software = peer->getAvailableRenderingEngines().indexOf (softwareRenderer);
    const int current = peer->getCurrentRenderingEngine();
    // The current engine is saved only when a switch really happens. If the software renderer is
    // not offered, the index is -1 and savedRenderer keeps its value.
    if (software >= 0 && software != current)
    {
        savedRenderer = current;
        peer->setCurrentRenderingEngine (software);
    }
}

void VarnelEditor::restoreRenderer()
{
    if (auto* peer = getPeer(); peer != nullptr && savedRenderer >= 0)
        peer->setCurrentRenderingEngine (savedRenderer);

    // Reset even when there is no peer, so that an index saved for one window is not applied to a
    // later one. A negative value means there is nothing to restore.
    savedRenderer = -1;
}

void VarnelEditor::settleResize()
{
    settleTimer.stopTimer();

    // A held button means the drag may go on, so the check is put off; correcting now would pull
    // the window from under the mouse.
    if (isMouseButtonDown && isMouseButtonDown())
    {
        settleTimer.startTimer (settleDelayMs);
        return;
    }

    // This is the pass after a correction. If the parent did not follow the requested size, its
    // bounds are taken instead, so that the editor neither overlaps it nor leaves a gap.
    if (correctionPending)
    {
        correctionPending = false;
        if (auto* parent = getParentComponent(); parent != nullptr && parent->getLocalBounds() != getBounds())
            setBounds (parent->getLocalBounds());
    }

    const int width = getWidth(), height = getHeight();
    // A size is not corrected twice in a row. Without this, a host that keeps forcing the same
    // wrong shape back would start an endless exchange of resizes.
    const bool alreadyCorrected = width == lastCorrectedWidth && height == lastCorrectedHeight;

    if (height > 0 && ! alreadyCorrected
        && std::abs (((double) width / height) / ((double) baseWidth / baseHeight) - 1.0) >= aspectTolerance)
    {
        lastCorrectedWidth = width;
        lastCorrectedHeight = height;

        // The side that moved more since the last settled size sets the scale. From 1000 x 600 to
        // 1200 x 600, dw is 0.2 and dh is 0, so the scale is 1.2 and the height becomes 720. With
        // no settled size, 1.0 against 0.0 lets the width decide.
        const double dw = settledWidth > 0 ? std::abs ((double) width / settledWidth - 1.0) : 1.0;
        const double dh = settledHeight > 0 ? std::abs ((double) height / settledHeight - 1.0) : 0.0;
        const double scale = juce::jlimit ((double) minimumScale, (double) maximumScale,
                                           dw >= dh ? (double) width / baseWidth : (double) height / baseHeight);

        // Set before setSize, which calls resized and so restarts the timer. The early return
        // leaves liveResize on and the renderer as it is until that next pass.
        correctionPending = true;
        setSize (juce::roundToInt (baseWidth * scale), juce::roundToInt (baseHeight * scale));
        return;
    }

    settledWidth = width;
    settledHeight = height;
    liveResize = false;
    restoreRenderer();
    // Redrawn once with the restored renderer, in place of what was drawn during the resize.
    content.repaint();
}

// Each call restarts the countdown, so a run of parent changes leads to one check after the last
// of them.
void VarnelEditor::parentSizeChanged() { hostCheckTimer.startTimer (hostCheckDelayMs); }

void VarnelEditor::checkHostSize()
{
    hostCheckTimer.stopTimer();

    auto* parent = getParentComponent();
    // During a live resize the sizes may differ for a moment, and settleResize takes care of the
    // final one.
    if (parent == nullptr || liveResize)
        return;

    const int parentWidth = parent->getWidth(), parentHeight = parent->getHeight();
    if (std::abs (parentWidth - getWidth()) <= hostSizeTolerance
        && std::abs (parentHeight - getHeight()) <= hostSizeTolerance)
        return;

    // One nudge for each parent size: a host that ignores it is not asked again until its size
    // changes. The size is recorded before setSize, as the nudge may itself cause parent changes.
    if (parentWidth == lastNudgedParentWidth && parentHeight == lastNudgedParentHeight)
        return;

    lastNudgedParentWidth = parentWidth;
    lastNudgedParentHeight = parentHeight;

    const int width = getWidth(), height = getHeight();
    // Setting the present size again would do nothing in JUCE, so the height goes up by one and
    // back. That sends real size changes for the parent to respond to, and the editor ends at the
    // size it had.
    setSize (width, height + 1);
    setSize (width, height);
}

void VarnelEditor::setInterfaceScale (float scale)
{
    // A NaN would pass through the limits below unchanged and has no meaningful integer size; such
    // a request leaves the window as it is.
    if (! std::isfinite (scale))
        return;

    scale = juce::jlimit (minimumScale, maximumScale, scale);
    setSize (juce::roundToInt ((float) baseWidth * scale), juce::roundToInt ((float) baseHeight * scale));
}

void VarnelEditor::chooseSkin (Skin skin)
{
    auto& settings = uiSettings();
    settings.setValue (skinKey, skin == Skin::studio ? darkSkinValue : lightSkinValue);
    // Saved at once, so that the choice does not depend on a later save.
    settings.saveIfNeeded();

    applySkinInForce (skin);

    // Called directly because the skins have different margins while the content's size stays the
    // same, so JUCE would not lay it out again by itself.
    content.resized();
    sendLookAndFeelChange();
    content.repaint();
}

//==============================================================================
void VarnelEditor::matchedBypassClicked()
{
    processor.toggleMatchedBypass();
    // Shows the processor's new match state now instead of at the next timer tick.
    updateMatchChip();
}

void VarnelEditor::deltaToggled (bool on) { processor.deltaOn.store (on); }

void VarnelEditor::matchToggled (bool on)
{
    // Using the Match chip by hand ends the matched bypass, so the flag is cleared before the new
    // state is stored.
    processor.matchedBypassOn = false;
    processor.levelMatchOn.exchange (on);
    updateMatchChip();
}

void VarnelEditor::updateMatchChip()
{
    const bool on = processor.levelMatchOn.load();
    // Compared first because this runs on each timer tick: an unconditional setOn would repaint
    // the chip every time. setOn does not run onToggle, so nothing is written back.
    if (on != matchChip.on)
        matchChip.setOn (on);

    juce::String text ("Match");
    if (on)
    {
        // Rounded to half decibels to keep the label calm: -3.3 doubles to -6.6, rounds to -7 and
        // shows "Match -3.5". A gain of -0.2 rounds to zero and shows "Match 0.0" without a sign,
        // as neither comparison below holds.
        const auto halfSteps = std::round (processor.levelMatchGainDb.load() * 2.0f); // halves away from zero
        const auto gainDb = halfSteps / 2.0f;
        text << " " << (gainDb > 0.0f ? "+" : gainDb < 0.0f ? "-" : "") << magnitudeWithOneDecimal (gainDb);
    }

    if (text != matchChip.label)
    {
        matchChip.label = text;
        matchChip.repaint();
    }
}
} // namespace varnel
