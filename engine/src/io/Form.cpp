/*
 * Tries the binary encoding first and text only if that yields no form; empty or unrecognised data
 * posts the error.
 */
#include "io/Form.h"

#include "core/Object.h"
#include "io/BinaryForm.h"
#include "io/TextForm.h"

namespace q3::io {

std::unique_ptr<Form> OpenForm(const uint8_t* data, uint32_t size) {
    std::unique_ptr<Form> form;
    if (data && size > 0) {
        form = BinaryForm::Open(data, size);
        if (!form) form = TextForm::Open(data, size);
    }
    if (!form) PostError(kQ3ErrorInvalidMetafile);
    return form;
}

}  // namespace q3::io
