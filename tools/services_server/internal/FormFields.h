#pragma once
#ifndef TAV_INTERNALS_TavServicesServer
#error "FormFields.h is internal to the services server"
#endif

// A posted form's fields, as the endpoints read them.

#include <map>
#include <string>

namespace tav_services_server {

// The field's value; empty when the form has none.
inline std::string Field(const std::map<std::string, std::string>& form, const char* name)
{
    const auto it = form.find(name);
    return it == form.end() ? std::string() : it->second;
}

} // namespace tav_services_server
