// The built module's VST3 factory, called directly as any VST3 host calls it.
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <dlfcn.h>

using namespace Steinberg;

namespace
{
// Loads the built plug-in with dlopen and drives its exported factory through raw VST3 interface
// pointers, comparing what it reports with the expected ids and texts. A test first builds a
// Module, which loads the library and runs its entry call, and then gets the factory through
// getFactory. References are counted by hand, and a test that reaches its end has given them back
// before the Module's destructor unloads the code behind them.
constexpr const char* componentId = "ABCDEF019182FAEB4D616E7555683263";
constexpr const char* controllerId = "ABCDEF011234ABCD4D616E7555683263";

juce::String idText (const TUID id)
{
    // An id is 16 bytes, so its text is 32 hex digits plus the terminator.
    char text[33]{};
    FUID::fromTUID (id).toString (text);
    return text;
}

// A private copy of the module, so that this process's other users of it cannot hold the factory.
class Module
{
public:
    Module()
    {
        const auto binary =
            juce::File (CORVALIS_BUILT_VST3).getChildFile ("Contents/x86_64-linux/Corvalis.so");
        // Failures here are recorded without stopping, because gtest's ASSERT macros return from
        // the function and cannot be used in a constructor. If loading fails, getFactory stays
        // null and entered stays false, so a test must assert on them before using the module.
        EXPECT_TRUE (binary.copyFileTo (copy.getFile()));
        // RTLD_NOW makes an unresolved symbol fail here and not at some later call; RTLD_LOCAL
        // keeps the copy's symbols from serving libraries loaded afterwards.
        handle = dlopen (copy.getFile().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE (handle, nullptr) << dlerror();

        if (handle != nullptr)
        {
            if (auto* entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry")))
                entered = entry (handle);
            getFactory = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (handle, "GetPluginFactory"));
        }
    }

    ~Module()
    {
        if (handle == nullptr)
            return;
        // The exit call pairs with a successful entry call, and it must come before dlclose
        // because its code lives in the library.
        if (auto* exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
            exit != nullptr && entered)
            exit();
        dlclose (handle);
    }

    IPluginFactory* (*getFactory)() = nullptr;
    bool entered = false;

private:
    // Deletes its file when destroyed, which is after the destructor's body has closed the
    // library.
    juce::TemporaryFile copy{".so"};
    void* handle = nullptr;
};

template <typename Interface> Interface* query (FUnknown* object)
{
    void* result = nullptr;
    // A successful queryInterface adds a reference, so the caller must release a non-null result.
    // A null object and an unsupported interface both give null.
    return object != nullptr && object->queryInterface (Interface::iid, &result) == kResultOk
               ? static_cast<Interface*> (result)
               : nullptr;
}
} // namespace

TEST (Vst3Factory, IsOneSharedFactoryWithTheVendorAndTwoClasses)
{
    Module module;
    ASSERT_TRUE (module.entered);
    ASSERT_NE (module.getFactory, nullptr);

    auto* factory = module.getFactory();
    ASSERT_NE (factory, nullptr);
    EXPECT_EQ (module.getFactory(), factory);
    // Two calls hold two references: one more makes three, and releasing it leaves two.
    EXPECT_EQ (factory->addRef(), 3u);
    EXPECT_EQ (factory->release(), 2u);

    PFactoryInfo info{};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Hollowbeam");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16);

    auto* factory2 = query<IPluginFactory2> (factory);
    ASSERT_NE (factory2, nullptr);
    ASSERT_EQ (factory2->countClasses(), 2);

    struct Expected
    {
        const char* id;
        const char* category;
    };
    // The order counts: entry 0 is compared with the factory's class 0, the component, and entry 1
    // with the controller.
    const Expected classes[] = {{componentId, "Audio Module Class"},
                                {controllerId, "Component Controller Class"}};

    for (int index = 0; index < 2; ++index)
    {
        PClassInfo2 classInfo{};
        ASSERT_EQ (factory2->getClassInfo2 (index, &classInfo), kResultOk);
        EXPECT_EQ (idText (classInfo.cid), classes[index].id) << index;
        EXPECT_EQ (classInfo.cardinality, PClassInfo::kManyInstances) << index;
        EXPECT_STREQ (classInfo.category, classes[index].category) << index;
        EXPECT_STREQ (classInfo.name, "Corvalis") << index;
        EXPECT_EQ (classInfo.classFlags, 0u) << index;
        EXPECT_STREQ (classInfo.subCategories, "Fx") << index;
        EXPECT_STREQ (classInfo.vendor, "Hollowbeam") << index;
        EXPECT_STREQ (classInfo.version, CORVALIS_VERSION) << index;
        EXPECT_STREQ (classInfo.sdkVersion, "VST 3.7.2") << index;
    }

    // Three references are held here: one from query and two from the getFactory calls.
    factory2->release();
    factory->release();
    factory->release();
}

TEST (Vst3Factory, ComponentNamesItsControllerAndHasNoEventBuses)
{
    Module module;
    ASSERT_NE (module.getFactory, nullptr);
    auto* factory = module.getFactory();
    ASSERT_NE (factory, nullptr);

    FUID componentFuid;
    ASSERT_TRUE (componentFuid.fromString (componentId));
    TUID cid{};
    componentFuid.toTUID (cid);
    void* object = nullptr;
    // The new object comes back as a void pointer to the interface asked for, which makes the cast
    // below valid, and it carries a reference that this test owns.
    ASSERT_EQ (factory->createInstance (cid, Vst::IComponent::iid, &object), kResultOk);
    auto* component = static_cast<Vst::IComponent*> (object);
    ASSERT_EQ (component->initialize (nullptr), kResultOk);

    TUID controller{};
    ASSERT_EQ (component->getControllerClassId (controller), kResultOk);
    EXPECT_EQ (idText (controller), controllerId);

    EXPECT_EQ (component->getBusCount (Vst::kEvent, Vst::kInput), 0);
    EXPECT_EQ (component->getBusCount (Vst::kEvent, Vst::kOutput), 0);
    EXPECT_EQ (component->getBusCount (Vst::kAudio, Vst::kInput), 1);
    EXPECT_EQ (component->getBusCount (Vst::kAudio, Vst::kOutput), 1);

    // Undoes initialize before the last reference goes; the component is released while its module
    // is still loaded.
    component->terminate();
    component->release();
    factory->release();
}
