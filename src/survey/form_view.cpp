#include "form_view.h"

namespace survey {

std::string_view entryName(Entry entry) {
    switch (entry) {
    case Entry::name_field:
        return "name_field";
    case Entry::course_field:
        return "course_field";
    case Entry::sem_field:
        return "sem_field";
    case Entry::form_no_field:
        return "form_no_field";
    case Entry::contact_no_field:
        return "contact_no_field";
    case Entry::From_email_id_field:
        return "From_email_id_field";
    case Entry::mailCode_id_field:
        return "mailCode_id_field";
    case Entry::To_email_id_field:
        return "To_email_id_field";
    case Entry::address_field:
        return "address_field";
    }
    return "";
}

} // namespace survey
