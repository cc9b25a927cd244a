#include "widgets/EmbeddedResources.h"

#include <BinaryData.h>

#include <map>

namespace QEL
{
namespace
{
    /** One typeface per embedded font for the process, made at its first use and deleted when JUCE shuts down (an
        editor still holding one keeps its own reference): a typeface holds a copy of its font, two thirds of a
        megabyte, and every look-and-feel of every editor asks for them. */
    class SharedTypefaces : private juce::DeletedAtShutdown
    {
    public:
        ~SharedTypefaces() override { clearSingletonInstance(); }

        juce::Typeface::Ptr get (const char* data, int size)
        {
            const juce::ScopedLock hold (lock);
            auto& typeface = typefaces[data];
            if (typeface == nullptr)
                typeface = EmbeddedResources::typeface (data, size);
            return typeface;
        }

        JUCE_DECLARE_SINGLETON (SharedTypefaces, false)

    private:
        juce::CriticalSection lock;
        std::map<const char*, juce::Typeface::Ptr> typefaces;
    };

    JUCE_IMPLEMENT_SINGLETON (SharedTypefaces)
} // namespace

juce::Typeface::Ptr EmbeddedResources::typeface (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

juce::Image EmbeddedResources::image (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

std::unique_ptr<juce::Drawable> EmbeddedResources::drawable (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

juce::Typeface::Ptr EmbeddedResources::montserratRegular()
{
    return SharedTypefaces::getInstance()->get (BinaryData::MontserratRegular_ttf,
                                                BinaryData::MontserratRegular_ttfSize);
}

juce::Typeface::Ptr EmbeddedResources::montserratBold()
{
    return SharedTypefaces::getInstance()->get (BinaryData::MontserratBold_ttf, BinaryData::MontserratBold_ttfSize);
}
} // namespace QEL
