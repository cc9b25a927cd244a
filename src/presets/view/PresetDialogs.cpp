/*
 * Builds a PresetDialogs whose function members either run the framework's synchronous alert
 * windows, popup menus and file choosers, or, when modal loops are not permitted, return at once
 * with the empty result each member documents: 0, nothing, false, an empty File or an empty array.
 * A form window builds its combo boxes and name editor from the PresetForm flags, runs modally and
 * reads the fields back into an Answer. runForm loops over fillForm and passes each answer to the
 * caller's attempt. A refusal reopens the form with the refusal as its message and the rejected
 * answer as its starting text.
 */
#include "presets/view/PresetDialogs.h"

namespace QEL
{
namespace
{
    // Centres only when the owner still exists and has a parent; otherwise the window keeps its
    // default position. The SafePointer reads null once the owner is deleted, so a late dialog
    // never touches it.
    void centre (juce::AlertWindow& window, const juce::Component::SafePointer<juce::Component>& owner)
    {
        if (owner != nullptr && owner->getParentComponent() != nullptr)
            window.centreAroundComponent (owner->getParentComponent(), window.getWidth(), window.getHeight());
    }

    // Adds a combo box the person can type into, so a bank, type or genre outside items can be
    // entered. The combo is fetched back by name, so the name must be unique in the window. An
    // empty text leaves the combo as addComboBox made it.
    void addEditableCombo (juce::AlertWindow& window, const juce::String& name, const juce::StringArray& items,
                           const juce::String& text, const juce::String& label)
    {
        window.addComboBox (name, items, label);
        auto* combo = window.getComboBoxComponent (name);
        combo->setEditableText (true);

        if (text.isNotEmpty())
            combo->setText (text, juce::dontSendNotification);
    }

#if JUCE_MODAL_LOOPS_PERMITTED
    // Returns nothing unless the window ends with the confirm button's result 1.
    std::optional<PresetForm::Answer> runFormWindow (const PresetForm& form,
                                                     const juce::Component::SafePointer<juce::Component>& owner)
    {
        juce::AlertWindow window (form.title, form.message, juce::MessageBoxIconType::NoIcon);
        window.setOpaque (false);

        // The bank starts as the initial bank, else the first listed bank, else "Bank 1". For
        // example, with banks {"Drums", "Keys"} and no initial bank it shows "Drums".
        if (form.withBank)
            addEditableCombo (window, "bank_name", form.banks,
                              form.initial.bank.isNotEmpty() ? form.initial.bank
                                                             : (form.banks.isEmpty() ? "Bank 1" : form.banks[0]),
                              "Bank");

        if (form.withTypeAndGenre)
        {
            // Type and genre offer only "All" in their lists; any other value must be typed.
            addEditableCombo (window, "type_combobox", { "All" }, form.initial.type, "Type");
            addEditableCombo (window, "genre_combobox", { "All" }, form.initial.genre, "Genre");
        }

        if (form.withName)
            window.addTextEditor ("preset_name", form.initial.name, form.nameLabel, false);

        // Cancel returns 0 and confirm returns 1, the numbers runModalLoop reports below. Return
        // is bound to confirm only when returnConfirms is set; an empty KeyPress binds no key.
        window.addButton ("Cancel", 0);
        window.addButton (form.confirmText, 1,
                          form.returnConfirms ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress());

        // Focus is requested from a timer, so it runs once the modal loop below is dispatching
        // messages. The SafePointer makes the callback do nothing if the editor is gone by then.
        if (auto* editor = window.getTextEditor ("preset_name"))
            juce::Timer::callAfterDelay (100, [safe = juce::Component::SafePointer<juce::TextEditor> (editor)]
                                         {
                                             if (safe != nullptr)
                                                 safe->grabKeyboardFocus();
                                         });

        centre (window, owner);

        if (window.runModalLoop() != 1)
            return std::nullopt;

        // A combo the form did not add reads as an empty string, so Answer fields for parts the
        // form lacks are empty.
        const auto comboText = [&window] (const juce::String& name)
        {
            auto* combo = window.getComboBoxComponent (name);
            return combo != nullptr ? combo->getText() : juce::String();
        };

        return PresetForm::Answer { comboText ("bank_name"), window.getTextEditorContents ("preset_name"),
                                    comboText ("type_combobox"), comboText ("genre_combobox") };
    }
#endif
} // namespace

// The owner is held as a SafePointer so that dialogs opened after it is deleted skip centring
// instead of touching it. ignoreUnused covers builds where no lambda captures it.
PresetDialogs PresetDialogs::modal (juce::Component* ownerComponent)
{
    PresetDialogs d;
    const juce::Component::SafePointer<juce::Component> owner (ownerComponent);
    juce::ignoreUnused (owner);
#if JUCE_MODAL_LOOPS_PERMITTED
    // Blocks until the menu closes; the result is the chosen item id, or 0 when dismissed.
    d.showMenu = [] (juce::PopupMenu& menu, juce::Component* target, int minimumWidth)
    { return menu.showMenu (juce::PopupMenu::Options().withTargetComponent (target).withMinimumWidth (minimumWidth)); };
    d.fillForm = [owner] (const PresetForm& form) { return runFormWindow (form, owner); };
    // No returns 0 and Yes returns 1, so any ending other than Yes yields false.
    d.confirm = [owner] (const juce::String& title, const juce::String& message)
    {
        juce::AlertWindow window (title, message, juce::MessageBoxIconType::NoIcon);
        window.setOpaque (false);
        window.addButton ("No", 0);
        window.addButton ("Yes", 1);
        centre (window, owner);
        return window.runModalLoop() == 1;
    };
    d.warn = [] (const juce::String& title, const juce::String& message)
    { juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, title, message); };
    d.inform = [] (const juce::String& title, const juce::String& message)
    { juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::InfoIcon, title, message); };
    // Each chooser blocks, and a cancelled chooser gives an empty File or an empty array.
    d.chooseFileToOpen = [] (const juce::String& title, const juce::File& start, const juce::String& pattern)
    {
        juce::FileChooser chooser (title, start, pattern);
        return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
    };
    d.chooseFilesToOpen = [] (const juce::String& title, const juce::File& start, const juce::String& pattern)
    {
        juce::FileChooser chooser (title, start, pattern);
        return chooser.browseForMultipleFilesToOpen() ? chooser.getResults() : juce::Array<juce::File>();
    };
    d.chooseFileToSave = [] (const juce::String& title, const juce::File& start, const juce::String& pattern)
    {
        juce::FileChooser chooser (title, start, pattern);
        // browseForFileToSave (true) has the chooser warn before an existing file is replaced.
        return chooser.browseForFileToSave (true) ? chooser.getResult() : juce::File();
    };
#else
    // Without modal loops every dialog gives its cancelled result at once: item 0, no form answer,
    // No, and no files.
    d.showMenu = [] (juce::PopupMenu&, juce::Component*, int) { return 0; };
    d.fillForm = [] (const PresetForm&) { return std::optional<PresetForm::Answer>(); };
    d.confirm = [] (const juce::String&, const juce::String&) { return false; };
    d.warn = d.inform = [] (const juce::String&, const juce::String&) {};
    d.chooseFileToOpen = d.chooseFileToSave = [] (const juce::String&, const juce::File&, const juce::String&)
    { return juce::File(); };
    d.chooseFilesToOpen = [] (const juce::String&, const juce::File&, const juce::String&)
    { return juce::Array<juce::File>(); };
#endif
    // Revealing a folder needs no modal loop, so it is the same in both builds.
    d.reveal = [] (const juce::File& folder) { folder.revealToUser(); };
    return d;
}

// form is taken by value so each refusal can rewrite its message and initial answer without
// touching the caller's copy. The loop ends when fillForm returns nothing or attempt returns an
// empty string. For example, if attempt returns "Name taken" for "Pad", the form reopens showing
// "Name taken" with "Pad" already filled in.
void PresetDialogs::runForm (PresetForm form,
                             const std::function<juce::String (const PresetForm::Answer&)>& attempt) const
{
    while (auto answer = fillForm (form))
    {
        const auto problem = attempt (*answer);

        if (problem.isEmpty())
            return;

        form.message = problem;
        form.initial = *answer;
    }
}
} // namespace QEL
