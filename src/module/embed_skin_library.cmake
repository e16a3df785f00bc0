# Writes OUTPUT, a C++ source defining module::SkinLibraryImage() over the bytes of INPUT;
# with no INPUT the image is empty.
set(body "    return {};")
if(INPUT)
    file(READ "${INPUT}" hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR count "${digits} / 2")
    if(count GREATER 0)
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
        string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
        set(body "    static const std::uint8_t image[${count}] = {\n    ${bytes}\n    };\n    return text::Bytes(image, image + ${count});")
    endif()
endif()
file(WRITE "${OUTPUT}.tmp" "// Generated from the skin library image given to the build.
#include \"module/skin.h\"

#include <cstdint>

namespace module {

text::Bytes SkinLibraryImage()
{
${body}
}

} // namespace module
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
