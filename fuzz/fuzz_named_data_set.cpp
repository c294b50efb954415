// The named data set's XML form.
#include "daxo/named_data_set.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input in(data, size);
    qor::dataSetInterface node;
    fuzz::read_quietly([&] { qor::load_xml(node, in.file("d.xml", in.all())); });
    return 0;
}
