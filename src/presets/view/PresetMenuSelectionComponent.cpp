/*
 * Builds the drop-down preset list: a flat array of Preset rows, with a header row before the
 * Factory and User folders, shown by a ListBox through PresetListBoxModel, which points at that
 * array. The component owns the rows and the favourites, a list of full paths read from an XML
 * file in the preset root at construction and written back at destruction. Rows copy their
 * favourite flag from that list while loading. A click in a row's star zone flips the row's flag
 * and adds or removes its path; any other click loads the preset through the model.
 * PresetFileComparator orders each folder, and subfolders are walked in place, depth first.
 */
#include "presets/view/PresetMenuSelectionComponent.h"

#include "widgets/EmbeddedResources.h"
#include "presets/model/ModelFiles.h"
#include "presets/model/PresetFiles.h"

#include <BinaryData.h>

namespace tessaro::gui
{
namespace
{
    /** The group a name sorts in: Init, VOCAL, FX, the rest. */
    int groupOf (const juce::String& name)
    {
        // Only Init ignores case; VOCAL and FX must match case, so "vocal Lead" ranks with the
        // rest.
        if (name.equalsIgnoreCase ("Init"))
            return 0;
        if (name.startsWith ("VOCAL"))
            return 1;
        if (name.startsWith ("FX"))
            return 2;
        return 3;
    }

    void drawStar (juce::Graphics& g, const juce::Drawable& star, int width, int height)
    {
        // Places the star 20 px from the row's right edge, centred vertically. For example, a 16
        // px star in a 300 by 38 row is drawn at x 264, y 11.
        const auto bounds = star.getDrawableBounds();
        star.draw (g, 1.0f,
                   juce::AffineTransform::translation ((float) width - bounds.getWidth() - 20.0f,
                                                       ((float) height - bounds.getHeight()) / 2.0f));
    }
} // namespace

// For example, "FX Wide", "Init", "Bass 10" and "Bass 2" sort as Init, FX Wide, Bass 2, Bass 10,
// because natural order puts 2 before 10.
int PresetFileComparator::compareElements (const juce::File& a, const juce::File& b)
{
    // Ranking by group keeps this a strict weak order, also with two names that both read "Init".
    const auto groupA = groupOf (a.getFileNameWithoutExtension());
    const auto groupB = groupOf (b.getFileNameWithoutExtension());

    if (groupA != groupB)
        return groupA < groupB ? -1 : 1;

    return a.getFileName().compareNatural (b.getFileName(), false);
}

//==============================================================================
PresetListBoxModel::PresetListBoxModel()
    : filledStar (QEL::EmbeddedResources::drawable (BinaryData::star_filled_icon_svg,
                                                    BinaryData::star_filled_icon_svgSize)),
      emptyStar (QEL::EmbeddedResources::drawable (BinaryData::star_empty_icon_svg,
                                                   BinaryData::star_empty_icon_svgSize)),
      font (QEL::EmbeddedResources::montserratRegular()), headerFont (QEL::EmbeddedResources::montserratBold())
{
    // The icons are recoloured from the colours in the header's fields, and those fields then hold
    // the new colours, so a later recolour starts from the colour the icon really has.
    recolour (*filledStar, filledStarColour, juce::Colour (0xfff5f5f5));
    recolour (*emptyStar, emptyStarColour, juce::Colour (0xffffffff));
}

// replaceColour swaps only exact matches, so stored must equal the icon's current colour or
// nothing changes.
void PresetListBoxModel::recolour (juce::Drawable& star, juce::Colour& stored, juce::Colour to)
{
    star.replaceColour (stored, to);
    stored = to;
}

int PresetListBoxModel::getNumRows()
{
    // Zero until the owning component points rows at its array.
    return rows != nullptr ? rows->size() : 0;
}

void PresetListBoxModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // Nothing is drawn without an array or for a row outside it.
    if (rows == nullptr || ! juce::isPositiveAndBelow (row, rows->size()))
        return;

    const auto& preset = rows->getReference (row);

    // Headers get no highlight and no star, and their text starts 10 px further left than a
    // preset's.
    if (preset.header)
    {
        g.setColour (rowTextColour);
        g.setFont (headerFont.withHeight (20.0f));
        g.drawText (preset.name, 10, 0, width - 20, height, juce::Justification::centredLeft, true);
        return;
    }

    if (rowIsSelected)
    {
        g.setColour (selectedRowColour);
        // The highlight stops 4 px short of the right edge.
        g.fillRect (0, 0, juce::jmax (0, width - 4), height);
    }

    g.setColour (rowIsSelected ? selectedTextColour : rowTextColour);
    g.setFont (font.withHeight (20.0f));
    g.drawText (preset.name, 20, 0, width - 40, height, juce::Justification::centredLeft, true);

    // A favourite shows the filled star; any other row shows the empty star only while selected.
    if (preset.favourite && filledStar != nullptr)
        drawStar (g, *filledStar, width, height);
    else if (rowIsSelected && emptyStar != nullptr)
        drawStar (g, *emptyStar, width, height);
}

// The click's x is rounded to a whole pixel and divided by the row component's width. A zero
// width, or no component, drops the click, so the division never uses zero.
void PresetListBoxModel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    const auto width = e.eventComponent != nullptr ? e.eventComponent->getWidth() : 0;

    if (width > 0)
        handleRowClick (row, (float) juce::roundToInt (e.getMouseDownX()) / (float) width);
}

// Headers are ignored. In a 300 px row a click at x 270 gives 0.9 and toggles the favourite, while
// x 285 gives exactly 0.95 and loads, since both bounds are exclusive. The flag is flipped before
// the callback, so onFavouriteChanged sees the new state.
void PresetListBoxModel::handleRowClick (int row, float widthFraction)
{
    if (rows == nullptr || ! juce::isPositiveAndBelow (row, rows->size()) || rows->getReference (row).header)
        return;

    auto& preset = rows->getReference (row);

    if (widthFraction > 0.85f && widthFraction < 0.95f)
    {
        preset.favourite = ! preset.favourite;

        if (onFavouriteChanged)
            onFavouriteChanged (preset);
    }
    else if (onPresetClicked)
    {
        onPresetClicked (preset);
    }
}

//==============================================================================
PresetMenuSelectionComponent::PresetMenuSelectionComponent (juce::PresetManagerModel* presetModel)
    : model (presetModel)
{
    // Favourites must be read before loadAllPresets below, because rows copy their flags from
    // them.
    readFavourites();

    // The model reads rows on demand, so it can be pointed at them before they are filled.
    listBoxModel = std::make_unique<PresetListBoxModel>();
    listBoxModel->rows = &rows;
    listBoxModel->onPresetClicked = [this] (const Preset& row) { presetClicked (row); };
    listBoxModel->onFavouriteChanged = [this] (const Preset& row) { favouriteChanged (row); };
    listBox.setModel (listBoxModel.get());

    listBox.setRowHeight (38);
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    listBox.getViewport()->setScrollBarThickness (13);
    listBox.getViewport()->getVerticalScrollBar().setLookAndFeel (&scrollBarLookAndFeel);
    addAndMakeVisible (listBox);

    loadAllPresets();
}

// Favourites are saved first; the scroll bar's look-and-feel is then cleared, because
// scrollBarLookAndFeel is destroyed with this component.
PresetMenuSelectionComponent::~PresetMenuSelectionComponent()
{
    writeFavourites();
    listBox.getViewport()->getVerticalScrollBar().setLookAndFeel (nullptr);
    listBox.setModel (nullptr);
}

juce::File PresetMenuSelectionComponent::getRootFavoritesFolder() const
{
    return model->getRootPresetFolder();
}

// A missing or unparsable file leaves no favourites. Each child element's path property becomes
// one entry, and a child without one adds an empty string; the root element's name is not checked.
void PresetMenuSelectionComponent::readFavourites()
{
    favourites.clear();
    const auto file = getFavoritesFile();

    if (! file.existsAsFile())
        return;

    if (const auto xml = juce::parseXML (file))
        for (const auto& child : juce::ValueTree::fromXml (*xml))
            favourites.add (child["path"].toString());
}

// Writes one favorite child per path, the shape readFavourites reads back; with no favourites an
// empty favorites element is still written.
void PresetMenuSelectionComponent::writeFavourites() const
{
    juce::ValueTree tree ("favorites");

    for (const auto& path : favourites)
        tree.appendChild (juce::ValueTree ("favorite").setProperty ("path", path, nullptr), nullptr);

    QEL::ModelFiles::writeTree (tree, getFavoritesFile());
}

//==============================================================================
void PresetMenuSelectionComponent::loadAllPresets()
{
    // Rows are cleared first, so reopening does not duplicate them. Each section starts with a
    // header row that has no path and is never a favourite.
    rows.clear();
    const auto root = model->getRootPresetFolder();
    addPreset ("Factory", {}, false, true);
    loadPresetsFlat (root.getChildFile ("Factory"));
    addPreset ("User", {}, false, true);
    loadPresetsFlat (root.getChildFile ("User"));
}

void PresetMenuSelectionComponent::loadPresetsFlat (const juce::File& folder)
{
    // Sorting is skipped for fewer than two children.
    auto children = QEL::PresetFiles::listChildren (folder);

    if (children.size() > 1)
    {
        PresetFileComparator comparator;
        children.sort (comparator);
    }

    for (const auto& child : children)
    {
        // Subfolders are expanded where they sort, so their presets appear inline with no header
        // of their own. Only files the model accepts as presets become rows, keyed into favourites
        // by their full path.
        if (child.isDirectory())
            loadPresetsFlat (child);
        else if (model->isQELPreset (child))
            addPreset (child.getFileNameWithoutExtension(), child.getFullPathName(),
                       favourites.contains (child.getFullPathName()), false);
    }

    // Runs after every folder, including each recursive one.
    listBox.updateContent();
    repaint();
}

void PresetMenuSelectionComponent::addPreset (const juce::String& name, const juce::String& path, bool favourite,
                                              bool header)
{
    rows.add ({ name, path, favourite, header });
}

// Called after the row's flag has been flipped. A path is added at most once, and removeString
// drops every copy. The file is written only when the list is destroyed.
void PresetMenuSelectionComponent::favouriteChanged (const Preset& row)
{
    if (row.favourite)
        favourites.addIfNotAlreadyThere (row.path);
    else
        favourites.removeString (row.path);

    listBox.repaint();
}

// Loads the row's file through the model, then notifies, then hides only when hideAfterLoad is
// set.
void PresetMenuSelectionComponent::presetClicked (const Preset& row)
{
    model->loadPreset (juce::File (row.path), true);

    if (onPresetLoaded)
        onPresetLoaded();

    if (hideAfterLoad)
        setVisible (false);
}

//==============================================================================
void PresetMenuSelectionComponent::resized()
{
    listBox.setBounds (10, 10, juce::jmax (0, getWidth() - 20), juce::jmax (0, getHeight() - 20));
}

void PresetMenuSelectionComponent::paintOverChildren (juce::Graphics& g)
{
    // Clipping off the top 3 px removes the outline's top edge, so the list stays open where the
    // bar meets it; only the bottom corners are rounded.
    g.reduceClipRegion (0, 3, getWidth(), juce::jmax (0, getHeight() - 3));

    juce::Path outline;
    outline.addRoundedRectangle (2.0f, 2.0f, (float) juce::jmax (0, getWidth() - 4),
                                 (float) juce::jmax (0, getHeight() - 4), 2.0f, 2.0f, false, false, true, true);
    g.setColour (outlineColour);
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}
} // namespace tessaro::gui
