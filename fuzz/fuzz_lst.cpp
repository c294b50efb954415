// Image list files of the list alignment: the words, each taken in the list's folder.
#include "fenwa/list_file.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::input in(data, size);
    const std::string path = in.file("runs.lst", in.all());
    fuzz::read_quietly([&] { fenwa::read_list_words(path); });
    return 0;
}
