#include "daxo/images.h"

namespace qor {

imagesList& get_images() {
    // Never destroyed: at exit its images may belong to modules already unloaded.
    static imagesList* const list = new imagesList(true);
    return *list;
}

} // namespace qor
