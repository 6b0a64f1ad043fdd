#include "flate_image_stream.h"

#include <hpdf_doc.h>
#include <hpdf_objects.h>
#include <hpdf_streams.h>

namespace survey {

namespace {

// The library drops a /Filter entry when the stream has no filter of its own to apply, so the entry is
// written after the others, where the library appends the one it makes, in the library's own array form.
HPDF_STATUS writeFlateFilter(HPDF_Dict dict, HPDF_Stream stream) {
    HPDF_Array filters = HPDF_Array_New(dict->mmgr);
    if (!filters)
        return HPDF_Error_GetCode(dict->error);
    HPDF_STATUS status = HPDF_Array_AddName(filters, "FlateDecode");
    if (status == HPDF_OK)
        status = HPDF_Stream_WriteEscapeName(stream, "Filter");
    if (status == HPDF_OK)
        status = HPDF_Stream_WriteChar(stream, ' ');
    if (status == HPDF_OK)
        status = HPDF_Array_Write(filters, stream, nullptr);
    if (status == HPDF_OK)
        status = HPDF_Stream_WriteStr(stream, "\012");
    HPDF_Array_Free(filters);
    return status;
}

// The rows carry PNG's per-row filter types (as compressedImageRows writes them); /Predictor 15 tells readers
// so. A /Filter array needs a /DecodeParms array of the same length.
HPDF_STATUS addPngPredictor(HPDF_Dict object, const FlateImage& image) {
    HPDF_Dict parameters = HPDF_Dict_New(object->mmgr);
    HPDF_Array list = HPDF_Array_New(object->mmgr);
    if (!parameters || !list)
        return HPDF_Error_GetCode(object->error);
    HPDF_STATUS status = HPDF_Dict_AddNumber(parameters, "Predictor", 15);
    status += HPDF_Dict_AddNumber(parameters, "Colors", 3);
    status += HPDF_Dict_AddNumber(parameters, "BitsPerComponent", 8);
    status += HPDF_Dict_AddNumber(parameters, "Columns", image.width);
    status += HPDF_Array_Add(list, parameters);
    status += HPDF_Dict_Add(object, "DecodeParms", list);
    return status;
}

} // namespace

HPDF_Image loadFlateImage(HPDF_Doc doc, const FlateImage& image) {
    HPDF_Dict object = HPDF_DictStream_New(doc->mmgr, doc->xref);
    if (!object)
        return nullptr;
    object->header.obj_class |= HPDF_OSUBCLASS_XOBJECT;
    HPDF_STATUS status = HPDF_Dict_AddName(object, "Type", "XObject");
    status += HPDF_Dict_AddName(object, "Subtype", "Image");
    status += HPDF_Dict_AddName(object, "ColorSpace", "DeviceRGB");
    status += HPDF_Dict_AddNumber(object, "Width", image.width);
    status += HPDF_Dict_AddNumber(object, "Height", image.height);
    status += HPDF_Dict_AddNumber(object, "BitsPerComponent", 8);
    status += addPngPredictor(object, image);
    if (status == HPDF_OK)
        status = HPDF_Stream_Write(object->stream, reinterpret_cast<const HPDF_BYTE*>(image.stream.data()),
                                   static_cast<HPDF_UINT>(image.stream.size()));
    if (status != HPDF_OK)
        return nullptr;
    object->write_fn = writeFlateFilter;
    return object;
}

} // namespace survey
