/*
 * Extends the framework slider with a modifier-driven reset, a shift-held fine drag that can
 * switch on or off mid-drag without a jump, click stepping and click-to-set, a value popup that
 * can follow the thumb, a text entry opened by double click, and a context menu for locking and
 * MIDI learn. The mouse handlers keep dragStartPosition, lastDragPosition and dragOffset in step,
 * so that restartDragAtLastPosition can rebase a running drag when the drag distance changes. For
 * two-value styles, hoveredThumb records the thumb under the mouse (1 min, 2 max, -1 none), and
 * reset, popup text and text entry act on that thumb. The popup lives in popup: showPopupDisplay
 * creates it, and exit, timeout or a thumb change destroys it. Its destructor stamps a dismissal
 * time, and mouseMove waits 250 ms past it before showing a new one.
 */
#include "QELSlider.h"

namespace juce
{
namespace
{
    bool isHorizontalStyle (Slider::SliderStyle s)
    {
        return s == Slider::LinearHorizontal || s == Slider::LinearBar || s == Slider::TwoValueHorizontal ||
               s == Slider::ThreeValueHorizontal;
    }

    bool isVerticalStyle (Slider::SliderStyle s)
    {
        return s == Slider::LinearVertical || s == Slider::LinearBarVertical || s == Slider::TwoValueVertical ||
               s == Slider::ThreeValueVertical;
    }

    /** How far the framework's absolute drag has moved for a mouse position, in the direction it reads
        (x grows the value, y shrinks it); nullopt for styles whose drag does not depend on a distance. */
    std::optional<float> dragCoordinate (const Slider& slider, Point<float> p)
    {
        // The sign follows the value direction. Moving up raises a vertical drag, so y is negated,
        // and the combined rotary drag adds both directions.
        switch (slider.getSliderStyle())
        {
            case Slider::RotaryHorizontalDrag: return p.x;
            case Slider::RotaryVerticalDrag: return -p.y;
            case Slider::RotaryHorizontalVerticalDrag: return p.x - p.y;
            case Slider::LinearHorizontal:
            case Slider::LinearBar:
                // A snapping slider jumps to the mouse, so its drag has no distance to rebase.
                return slider.getSliderSnapsToMousePosition() ? std::nullopt : std::optional<float> (p.x);
            case Slider::LinearVertical:
            case Slider::LinearBarVertical:
                return slider.getSliderSnapsToMousePosition() ? std::nullopt : std::optional<float> (-p.y);
            default: return std::nullopt;
        }
    }

    /** A shift of the mouse position that changes dragCoordinate by amount. */
    Point<float> shiftFor (Slider::SliderStyle style, float amount)
    {
        // Only styles that read y are shifted vertically, negated to match the -y in
        // dragCoordinate. The combined rotary drag reads x - y, so a shift along x changes it by
        // the same amount.
        const bool readsY = style == Slider::RotaryVerticalDrag || style == Slider::LinearVertical ||
                            style == Slider::LinearBarVertical;
        return readsY ? Point<float> { 0.0f, -amount } : Point<float> { amount, 0.0f };
    }
} // namespace

//==============================================================================
QELSlider::PopupDisplayComponent::PopupDisplayComponent (QELSlider& s)
    : owner (s), font (s.getLookAndFeel().getSliderPopupFont (s))
{
}

QELSlider::PopupDisplayComponent::~PopupDisplayComponent()
{
    // mouseMove compares this stamp against now() so that a popup does not reappear within 250 ms
    // of closing.
    owner.lastPopupDismissal = owner.now();
}

void QELSlider::PopupDisplayComponent::getContentSize (int& width, int& height)
{
    // There are 18 pixels of padding across. The height is popupHeightFactor times 1.6 font
    // heights, so a 15-point font with factor 1 gives 24.
    width = font.getStringWidth (text) + 18;
    height = (int) (owner.popupHeightFactor * font.getHeight() * 1.6f);
}

void QELSlider::PopupDisplayComponent::paintContent (Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (owner.findColour (TooltipWindow::textColourId, true));
    g.drawFittedText (text, Rectangle<int> (width, height), Justification (owner.popupJustification), 1, 0.0f);
}

void QELSlider::PopupDisplayComponent::updatePosition (const String& newText)
{
    text = newText;

    Rectangle<int> target;
    // The target is the slider's area in the popup's parent coordinates, or, on the desktop, its
    // screen bounds with the popup's scaling undone.
    if (auto* parent = getParentComponent())
        target = parent->getLocalArea (&owner, owner.getLocalBounds());
    else
        target = owner.getScreenBounds().transformedBy (getTransform().inverted());

    if (! owner.popupFollowsThumb)
    {
        target += owner.popupOffset;
    }
    else
    {
        const double value = owner.getValue();
        const int thumb = (int) owner.getLinearSliderPos (value);
        // h is twice an estimate of the popup height (1.6 font heights plus 13), so "above" sits
        // well clear of the thumb; a 15-point font gives 74.
        const float h = 2.0f * (1.6f * font.getHeight() + 13.0f);
        const int above = thumb + (int) ((float) owner.popupOffset.y - h);
        const int at = thumb + owner.popupOffset.y;
        target.setX (target.getX() + owner.popupOffset.x);

        switch (owner.popupFollowMode)
        {
            // Mode 0 puts the popup above the thumb in the lower half of the range and at the
            // thumb in the upper half. Mode 1 is always above, mode 2 always at the thumb, and
            // other modes keep the slider's own top.
            case 0: target.setY (owner.valueToProportionOfLength (value) < 0.5 ? above : at); break;
            case 1: target.setY (above); break;
            case 2: target.setY (at); break;
            default: break;
        }
    }

    setPosition (target);
    repaint();
}

void QELSlider::PopupDisplayComponent::timerCallback()
{
    stopTimer();
    // Resetting the owner's pointer deletes this component, so the timer is stopped first and
    // nothing runs after it.
    owner.popup.reset(); // deletes this
}

//==============================================================================
QELSlider::SliderAttachment::SliderAttachment (AudioProcessorValueTreeState& state, const String& parameterID,
                                               QELSlider& slider)
    : QEL::SliderAttachment (state, parameterID, slider)
{
    // The slider needs the parameter for the context-menu header and for the MIDI-learn ID.
    slider.setParameter (state.getParameter (parameterID));
    // Keeps the return value but turns the framework's double-click reset off; resetValueToDefault
    // turns it on only for the moment of a reset.
    slider.setDoubleClickReturnValue (false, slider.getDoubleClickReturnValue(), ModifierKeys::altModifier);
}

//==============================================================================
QELSlider::QELSlider (SliderStyle style, TextEntryBoxPosition textBox, int) : Slider (style, textBox)
{
    setWantsKeyboardFocus (true);
    setVelocityModeParameters (1.0, 1, 0.0, false, ModifierKeys::ctrlAltCommandModifiers);
    // The drag distance set here is replaced by applyDragDistance on each mouse down.
    setMouseDragSensitivity (initialDragDistance);

    menuLookAndFeel.setColour (PopupMenu::backgroundColourId, Colour (0xff2a2a2a));
    menuLookAndFeel.setColour (PopupMenu::highlightedBackgroundColourId, Colour (0xff464646));
    // The destructor detaches this look-and-feel again before menuLookAndFeel is destroyed.
    contextMenu.setLookAndFeel (&menuLookAndFeel);

    textEntry = std::make_unique<TextEditor> (String());
    addChildComponent (*textEntry);
    textEntry->addListener (this);
    textEntry->setSelectAllWhenFocused (true);
    // Typing is limited to digits, signs and the decimal point; a length of 0 means no length
    // limit.
    textEntry->setInputRestrictions (0, "+-.0123456789");
    textEntry->setSize (40, 28);
}

QELSlider::~QELSlider()
{
    // The popup goes first because its destructor writes lastPopupDismissal on this slider.
    popup.reset();
    contextMenu.setLookAndFeel (nullptr);
    textEntry->removeListener (this);
    textEntry->setLookAndFeel (nullptr);
}

void QELSlider::initialize (Component* parent, LookAndFeel* lookAndFeel, SliderStyle style)
{
    setVisible (true);
    if (parent != nullptr)
        parent->addAndMakeVisible (*this);

    setSliderStyle (style);
    setPopupDisplayEnabled (true, true, parent, 2000);
    setTextBoxStyle (NoTextBox, true, 0, 0);
    setLookAndFeel (lookAndFeel);

    // The entry moves to the parent so that it can extend past the slider's edges; openTextEntry
    // then places it using the parent's coordinates.
    removeChildComponent (textEntry.get());
    if (parent != nullptr)
        parent->addChildComponent (*textEntry);
    textEntry->setLookAndFeel (lookAndFeel);
}

void QELSlider::setOnParamMidiLearn (bool enabled, std::function<void (QELMidiMapping)> callback)
{
    ignoreUnused (enabled);
    onMidiLearn = std::move (callback);
    midiLearnItemEnabled = true;
}

void QELSlider::setParameter (AudioProcessorParameter* newParameter)
{
    // Setting the same parameter again skips the text update and repaint.
    if (newParameter == parameter)
        return;

    parameter = newParameter;
    updateText();
    repaint();
}

double QELSlider::now() const
{
    // A clock function, when set, replaces the system counter, for example to drive the popup
    // timing in tests.
    return clock ? clock() : Time::getMillisecondCounterHiRes();
}

bool QELSlider::isResetModifier (const ModifierKeys& mods) const noexcept
{
    // With altClickResets, alt resets only without ctrl; otherwise any ctrl press resets.
    return altClickResets ? (mods.isAltDown() && ! mods.isCtrlDown()) : mods.isCtrlDown();
}

bool QELSlider::isTwoValueStyle() const noexcept
{
    return getSliderStyle() == TwoValueHorizontal || getSliderStyle() == TwoValueVertical;
}

double QELSlider::currentThumbValue() const
{
    if (! isTwoValueStyle())
        return getValue();
    // Any hoveredThumb other than 1, including -1, reads the max value.
    return hoveredThumb == 1 ? getMinValue() : getMaxValue();
}

//==============================================================================
// Drag distance and fine drag

void QELSlider::applyDragDistance()
{
    // A nonzero fineDragFactor scales the normal distance, so 200 with 0.1 gives 20. A zero factor
    // uses fineDragDistance instead. The result is never below 1.
    float distance = dragDistance;
    if (fineDragActive)
        distance = fineDragFactor != 0.0f ? fineDragFactor * dragDistance : (float) fineDragDistance;

    setMouseDragSensitivity (jmax (1, (int) distance));

    // When a thumb is being dragged, the drag is rebased so that the new distance applies from the
    // current position without a jump.
    if (getThumbBeingDragged() != -1)
        restartDragAtLastPosition();
}

void QELSlider::restartDragAtLastPosition()
{
    // The framework's absolute drag gives prop (valueOnMouseDown) + (d (pos) - d (start)) / distance. Shifting
    // later positions makes that equal prop (current value) + (d (pos) - d (last position)) / distance, as if
    // the drag had started again here with the current value.
    const auto start = dragCoordinate (*this, dragStartPosition);
    const auto last = dragCoordinate (*this, lastDragPosition);
    // Snapping and distance-free styles leave dragOffset as it was.
    if (! start || ! last)
        return;

    const double distance = (double) getMouseDragSensitivity();
    const double propNow = valueToProportionOfLength (getValue());
    const double propAtDown = valueToProportionOfLength (valueOnMouseDown);
    // Example: new distance 20, proportion 0.3 at mouse down and 0.5 now, start x 100, last x 140,
    // so shift = 4 + 100 - 140 = -36. At a later x of 150, the framework sees 114 and gives 0.3 +
    // 14 / 20 = 1.0, the same as 0.5 + 10 / 20.
    const auto shift = (float) (distance * (propNow - propAtDown)) + *start - *last;
    dragOffset = shiftFor (getSliderStyle(), shift);
}

//==============================================================================
// Reset

void QELSlider::resetHoveredThumb()
{
    // Two-value sliders reset only the hovered thumb, to its own reset value; any other case
    // resets the single value.
    if (hoveredThumb == 2)
        setMaxValue (maxResetValue, sendNotificationAsync, false);
    else if (hoveredThumb == 1)
        setMinValue (minResetValue, sendNotificationAsync, false);
    else
        resetValueToDefault();
}

void QELSlider::resetValueToDefault()
{
    const double target = getDoubleClickReturnValue();
    const bool frameworkResetWasOn = isDoubleClickReturnEnabled();

    // An out-of-range target is set directly, and the range limits it, with no gesture around the
    // change.
    if (target < getMinimum() || target > getMaximum())
    {
        setValue (target, sendNotificationSync); // limited by the range
        return;
    }

    // The framework's own reset wraps the change in drag-start and drag-end notifications, so that an
    // attached parameter sees one begin/end gesture around it.
    setDoubleClickReturnValue (true, target, ModifierKeys::altModifier);
    // Calls the framework handler directly, not this class's override, with a synthetic
    // single-click event at the origin.
    Slider::mouseDoubleClick (MouseEvent (Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                          0.0f, this, this, Time::getCurrentTime(), {}, Time::getCurrentTime(), 1,
                                          false));
    // Restores the framework reset's earlier on or off state.
    setDoubleClickReturnValue (frameworkResetWasOn, target, ModifierKeys::altModifier);
}

//==============================================================================
// Mouse

void QELSlider::mouseDown (const MouseEvent& e)
{
    // Holding shift at mouse down starts a fine drag.
    fineDragActive = e.mods.isShiftDown();
    applyDragDistance();

    if (popupEnabled)
    {
        // Any existing popup is replaced by a fresh one.
        popup.reset();
        showPopupDisplay();
    }

    if (isResetModifier (e.mods))
    {
        resetHoveredThumb();
        // A reset click also turns off the framework's popup menu.
        setPopupMenuEnabled (false);
    }
    else
    {
        // The drag bookkeeping is reset before the base handler so that the rebase in
        // restartDragAtLastPosition starts from this press.
        dragStartPosition = lastDragPosition = e.position;
        dragOffset = {};
        Slider::mouseDown (e);
        // Read after the base handler, which can move the value, so that it matches the
        // framework's value at mouse down.
        valueOnMouseDown = getValue();

        if (e.mods.isRightButtonDown() && contextMenuEnabled)
            showContextMenu();
    }

    updateHoveredThumb (e);
}

void QELSlider::mouseDrag (const MouseEvent& e)
{
    // Pressing or releasing shift mid-drag switches the distance and rebases the drag.
    if (e.mods.isShiftDown() != fineDragActive)
    {
        fineDragActive = e.mods.isShiftDown();
        applyDragDistance();
    }

    // A disabled slider does not move; an enabled one sees the position shifted by dragOffset.
    if (isEnabled())
        Slider::mouseDrag (e.withNewPosition (e.position + dragOffset));

    // The unshifted position is stored because dragCoordinate compares raw mouse positions.
    lastDragPosition = e.position;
}

void QELSlider::mouseUp (const MouseEvent& e)
{
    Slider::mouseUp (e);
    const bool didNotMove = ! e.mouseWasDraggedSinceMouseDown();

    // A click without movement and without ctrl steps up by one interval and wraps to zero past
    // the maximum; with a range of 0..3 and interval 1, 3 goes to 0.
    if (clickSteps && didNotMove && ! e.mods.isCtrlDown())
    {
        double next = getValue() + getInterval();
        if (next > getMaximum())
            next = 0.0;
        setValue (next, sendNotificationAsync);
    }

    // Releasing outside the slider closes the popup.
    if (popupEnabled && (e.x < 0 || e.y < 0 || e.x >= getWidth() || e.y >= getHeight()))
        popup.reset();

    if (clickSetsValue && didNotMove && ! isResetModifier (e.mods) && getWidth() > 0)
    {
        // The proportion is taken across the width whatever the style; with width 200, x 50 gives
        // 0.25.
        const double proportion = jlimit (0.0, 1.0, (double) e.x / (double) getWidth());
        setValue (proportionOfLengthToValue (proportion), sendNotificationAsync);
    }
}

void QELSlider::mouseDoubleClick (const MouseEvent& e)
{
    // Click-stepping sliders skip the base double click, the text entry and the reset, but still
    // call onDoubleClick.
    if (! clickSteps)
    {
        if (isEnabled())
            Slider::mouseDoubleClick (e);

        // The text entry takes precedence over the reset.
        if (doubleClickOpensTextEntry)
            openTextEntry (e);
        else if (doubleClickResets)
            resetHoveredThumb();
    }

    if (onDoubleClick)
        onDoubleClick (e, hoveredThumb);
}

void QELSlider::mouseWheelMove (const MouseEvent& e, const MouseWheelDetails& wheel)
{
    Slider::mouseWheelMove (e, wheel);
    if (textEntry->isVisible())
        hideTextEntry();
}

void QELSlider::mouseMove (const MouseEvent& e)
{
    Slider::mouseMove (e);
    updateHoveredThumb (e);

    // The local bounds check also counts positions inside the slider that isMouseOver misses.
    const bool over = isMouseOver (true) || getLocalBounds().contains (e.getEventRelativeTo (this).getPosition());
    if (popupEnabled && now() - lastPopupDismissal > 250.0 && over)
    {
        if (popup == nullptr)
            showPopupDisplay();
        // A hide delay of -1 keeps the popup until the mouse exits; any other value starts a timer
        // of at least 1 ms.
        if (popup != nullptr && popupHideDelayMs != -1)
            popup->startTimer (jmax (1, popupHideDelayMs));
    }

    if (helpManager != nullptr)
        helpManager->showHint (this, getHint());
}

void QELSlider::mouseEnter (const MouseEvent& e)
{
    Slider::mouseEnter (e);
    updateHoveredThumb (e);
}

void QELSlider::mouseExit (const MouseEvent& e)
{
    Slider::mouseExit (e);
    // Leaving the slider closes the popup.
    if (popupEnabled)
        popup.reset();
}

void QELSlider::updateHoveredThumb (const MouseEvent& e)
{
    if (! isTwoValueStyle())
    {
        hoveredThumb = -1;
        return;
    }

    const bool vertical = getSliderStyle() == TwoValueVertical;
    const auto local = e.getEventRelativeTo (this).position;
    const float pos = vertical ? local.y : local.x;
    const float minPos = getLinearSliderPos (getMinValue());
    const float maxPos = getLinearSliderPos (getMaxValue());
    // The bias moves each thumb a tenth of a pixel towards its own side. With overlapping thumbs,
    // the mouse on the max side picks the max thumb and on the min side the min thumb; exactly on
    // top, the <= picks max.
    const float b = vertical ? 0.1f : -0.1f;
    const int thumb = std::abs (maxPos - b - pos) <= std::abs (minPos + b - pos) ? 2 : 1;

    if (thumb != hoveredThumb)
    {
        hoveredThumb = thumb;
        // Closing the popup lets the next one show the new thumb's value.
        if (popupEnabled)
            popup.reset();
    }
}

float QELSlider::getLinearSliderPos (double value)
{
    double p;
    // An empty or inverted range puts the thumb in the middle.
    if (getMaximum() <= getMinimum())
        p = 0.5;
    else if (value < getMinimum())
        p = 0.0;
    else if (value > getMaximum())
        p = 1.0;
    else
        p = valueToProportionOfLength (value);

    const auto area = getLookAndFeel().getSliderLayout (*this).sliderBounds;
    const auto style = getSliderStyle();
    if (isHorizontalStyle (style))
        return (float) ((double) getWidth() * p);
    if (isVerticalStyle (style))
        return (float) ((double) area.getY() + (double) area.getHeight() * (1.0 - p));
    return (float) ((double) area.getY() + (double) area.getHeight() * p);
}

bool QELSlider::hitTest (int x, int y)
{
    const auto style = getSliderStyle();
    if ((isHorizontalStyle (style) || isVerticalStyle (style)) && hitTestThumbOnly)
    {
        // Without a set thumb size, the half size is 20 pixels.
        const float halfW = thumbWidth == -1 ? 20.0f : (float) (thumbWidth / 2);
        const float halfH = thumbHeight == -1 ? 20.0f : (float) (thumbHeight / 2);
        const float w = (float) getWidth(), h = (float) getHeight();
        // Only a band centred across the width can hit.
        if (! ((float) x > w / 2.0f - halfW && (float) x < w / 2.0f + halfW))
            return false;

        const float pos = getLinearSliderPos (getValue());
        // Maps pos from 0..h onto halfH..h - halfH, so the box stays inside; with h 200 and halfH
        // 20, pos 100 gives 100.
        const float thumbY = (h - halfH) + (pos + halfH - (halfH + h)) * (halfH - (h - halfH)) / (halfH - (halfH + h));
        return (float) y > thumbY - halfH && (float) y < thumbY + halfH;
    }

    if (useHitBox)
        return x > hitBoxLeft && x < getWidth() + hitBoxRight && y > hitBoxTop && y < getHeight() + hitBoxBottom;

    return Slider::hitTest (x, y);
}

void QELSlider::modifierKeysChanged (const ModifierKeys& mods)
{
    if (isEnabled())
        Slider::modifierKeysChanged (mods);
    Component::modifierKeysChanged (mods); // passes the change on to the parent
}

//==============================================================================
// Value popup

void QELSlider::showPopupDisplay()
{
    if (textEntry->isVisible() || popup != nullptr || ! isEnabled() || ! isVisible())
        return; // a hidden slider still hears the mouse until the pointer moves on; its value is not in view

    auto newPopup = std::make_unique<PopupDisplayComponent> (*this);
    // A popup on the desktop is scaled to match the slider's on-screen scale.
    if (popupParent == nullptr)
        newPopup->setTransform (AffineTransform::scale (Component::getApproximateScaleFactorForComponent (this)));
    newPopup->setAlwaysOnTop (true);
    newPopup->setAllowedPlacement (getLookAndFeel().getSliderPopupPlacement (*this));
    newPopup->setLookAndFeel (&getLookAndFeel());
    newPopup->setComponentEffect (nullptr);
    popup = std::move (newPopup);

    if (popupParent != nullptr)
        popupParent->addChildComponent (*popup);
    else
        popup->addToDesktop (ComponentPeer::windowIsTemporary | ComponentPeer::windowIgnoresKeyPresses |
                             ComponentPeer::windowIgnoresMouseClicks);

    // The popup is positioned and given its text before it is shown.
    popup->updatePosition (getTextFromValue (currentThumbValue()));
    popup->setVisible (true);
}

void QELSlider::valueChanged()
{
    if (popupEnabled && popup != nullptr)
        popup->updatePosition (getTextFromValue (currentThumbValue()));
}

//==============================================================================
// Text

String QELSlider::getTextFromValue (double value)
{
    // Special values match only on exact equality with the value converted to double.
    if (specialText1.isNotEmpty() && value == (double) specialValue1)
        return specialText1;
    if (specialText2.isNotEmpty() && value == (double) specialValue2)
        return specialText2;
    return Slider::getTextFromValue (value);
}

double QELSlider::getValueFromText (const String& text)
{
    if (specialText1.isNotEmpty() && specialText1 == text)
        return specialValue1;
    if (specialText2.isNotEmpty() && specialText2 == text)
        return specialValue2;
    return Slider::getValueFromText (text);
}

void QELSlider::openTextEntry (const MouseEvent& e)
{
    auto* entryParent = textEntry->getParentComponent();
    // The entry sits in the slider's own coordinates or in the parent's, depending on where
    // initialize put it.
    const auto area = entryParent == this ? getLocalBounds() : getBounds();
    textEntry->setTopLeftPosition (area.getCentreX() - textEntry->getWidth() / 2 + textEntryOffset.x,
                                   area.getCentreY() - textEntry->getHeight() / 2 + textEntryOffset.y);

    if (isTwoValueStyle())
        updateHoveredThumb (e);
    else
        hoveredThumb = -1;
    const double value = currentThumbValue();

    String text;
    if (numericTextEntry)
    {
        const int places = getNumDecimalPlacesToDisplay();
        // With 2 decimal places, 3.14159 becomes "3.14"; with none, the value is rounded to an
        // integer. The suffix is appended in both cases.
        text = (places > 0 ? String (value, places) : String (roundToInt (value))) + getTextValueSuffix();
    }
    else
    {
        // Passing through float rounds the value to float precision before formatting.
        text = Slider::getTextFromValue ((double) (float) value);
    }

    // false sets the text without sending a change notification.
    textEntry->setText (text, false);
    textEntry->setVisible (true);
    textEntry->toFront (false);
    textEntry->grabKeyboardFocus();
}

void QELSlider::hideTextEntry()
{
    textEntry->setVisible (false);
}

void QELSlider::textEditorTextChanged (TextEditor&) {}

void QELSlider::textEditorReturnKeyPressed (TextEditor& editor)
{
    const auto text = editor.getText();
    double value = getValueFromText (text);
    if (text.contains ("k"))
        value *= 1000.0;

    // The typed value goes to the thumb picked when the entry opened, or to the single value.
    if (hoveredThumb == 1)
        setMinValue (value, sendNotificationAsync, false);
    else if (hoveredThumb == 2)
        setMaxValue (value, sendNotificationAsync, false);
    else
        setValue (value, sendNotificationAsync);

    hideTextEntry();
}

void QELSlider::textEditorEscapeKeyPressed (TextEditor&)
{
    hideTextEntry();
}

void QELSlider::textEditorFocusLost (TextEditor&)
{
    auto* focused = Component::getCurrentlyFocusedComponent();
    // Focus moving within the entry itself keeps it open.
    if (focused != textEntry.get() && ! textEntry->isParentOf (focused))
        hideTextEntry();
}

void QELSlider::globalFocusChanged (Component*)
{
    hideTextEntry();
}

//==============================================================================
// Context menu

void QELSlider::buildContextMenu()
{
    contextMenu.clear();

    // The header appears only when the parameter has an ID; its name is cut to 28 characters.
    if (auto* withId = dynamic_cast<AudioProcessorParameterWithID*> (parameter))
        contextMenu.addSectionHeader ("Param: " + withId->getName (28));

    if (lockItemEnabled)
    {
        contextMenu.addSeparator();
        // The lock item is ticked when isParameterLocked is set and returns true.
        contextMenu.addItem (101, "Lock parameter", true, isParameterLocked != nullptr && isParameterLocked());
    }

    if (midiLearnItemEnabled)
    {
        contextMenu.addSeparator();
        contextMenu.addItem (100, "MIDI learn...", true, false);
    }
}

void QELSlider::handleContextMenuResult (int result)
{
    // Item 101 toggles the lock and item 100 starts MIDI learn; any other result, such as a
    // dismissed menu, does nothing.
    if (result == 101)
    {
        if (onLockToggle)
            onLockToggle();
        return;
    }

    if (result != 100 || ! onMidiLearn)
        return;

    // A mapping needs the parameter's ID; without one there is nothing to learn.
    auto* withId = dynamic_cast<AudioProcessorParameterWithID*> (parameter);
    if (withId == nullptr)
        return;

    // The mapping names the parameter by its ID and sets every other field to a fixed start value.
    QELMidiMapping mapping;
    mapping.type = QELMidiMapping::parameterType;
    mapping.signal = 0;
    mapping.data1 = withId->paramID;
    mapping.custom_value = -1;
    mapping.number = -1;
    mapping.lastValue = -1;
    mapping.is_momentary = false;
    onMidiLearn (mapping);
}

void QELSlider::showContextMenu()
{
    buildContextMenu();
    // The SafePointer makes the callback do nothing if the slider is deleted before the menu
    // returns.
    contextMenu.showMenuAsync (PopupMenu::Options().withTargetScreenArea (getScreenBounds()),
                               [safe = Component::SafePointer<QELSlider> (this)] (int result)
                               {
                                   if (safe != nullptr)
                                       safe->handleContextMenuResult (result);
                               });
}
} // namespace juce
