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
    if (status == HPDF_OK)
        status = HPDF_Stream_Write(object->stream, reinterpret_cast<const HPDF_BYTE*>(image.stream.data()),
                                   static_cast<HPDF_UINT>(image.stream.size()));
    if (status != HPDF_OK)
        return nullptr;
    object->write_fn = writeFlateFilter;
    return object;
}

} // namespace survey
