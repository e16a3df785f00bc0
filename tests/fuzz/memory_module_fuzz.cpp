#include "module/memory_module.h"

#include "support/pe_builder/fake_module_platform.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Any input is offered as a DLL image to a loader on the recording platform: every import
// resolves, the entry point accepts, and blocks stay small enough for a fuzzing process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    support::FakeModulePlatform platform;
    platform.ResolveEverything(true);
    platform.SetBlockSizeLimit(16u << 20);

    module::MemoryModule loader(platform);
    if (loader.LoadFromMemory(text::Bytes(data, data + size))) {
        loader.FindExport("SkinH_AttachRes");
        loader.FindExport("");
        // A name of the input's own choosing: its last bytes, up to 32 of them.
        std::size_t length = size < 32 ? size : 32;
        loader.FindExport(std::string_view(reinterpret_cast<const char*>(data + size - length), length));
        loader.GetEntryAddress();
        loader.Unload();
        loader.FindExport("SkinH_AttachRes");
    }
    return 0;
}
