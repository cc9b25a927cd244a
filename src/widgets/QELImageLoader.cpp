/*
 * Finds registered encoded images by name and decodes each once, caching it in JUCE's ImageCache
 * keyed by the data's address, else loads the named file from a given folder.
 */
#include "QELImageLoader.h"

namespace juce
{
JUCE_IMPLEMENT_SINGLETON (QELImageLoader)

QELImageLoader::~QELImageLoader()
{
    clearSingletonInstance();
    for (int i = registry.size(); --i >= 0;)
        registry.remove (i);
}

void QELImageLoader::registerImageData (const String& name, const void* data, int sizeInBytes)
{
    registry.add (new Entry { name, data, sizeInBytes });
}

Image QELImageLoader::loadImage (const String& name, bool, const String& folder) const
{
    for (auto* entry : registry)
    {
        if (! entry->name.equalsIgnoreCase (name))
            continue;

        // Keying by address lets names registered with the same data share one decoded image.
        const auto key = (int64) (pointer_sized_int) entry->data;
        auto cached = ImageCache::getFromHashCode (key);
        if (cached.isValid())
            return cached;

        // The first name match ends the search: no data, four bytes or fewer, or a failed decode
        // gives an empty image without trying the folder.
        if (entry->data == nullptr || entry->size <= 4)
            return {};

        auto image = ImageFileFormat::loadFrom (entry->data, (size_t) entry->size);
        if (image.isValid())
            ImageCache::addImageToCache (image, key);
        return image;
    }

    if (folder.isNotEmpty() && File::isAbsolutePath (folder) && File (folder).exists())
        return ImageCache::getFromFile (File (folder).getChildFile (name));

    return {};
}
} // namespace juce
