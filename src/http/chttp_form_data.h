#pragma once
// CHTTPFORMDATA: named form fields collected into a multipart/form-data body and posted, with
// the matching request header, through the HTTP session it derives from.
//
// Wire format of the form (CRLF is bytes 13 10; B is CBOUNDARY, itself "--UPLOAD--...--"):
//
//   per field, in the order added:      "--" B CRLF
//                                       "Content-Disposition: form-data; name=" '"' name '"' CRLF
//                                       CRLF
//                                       value-text CRLF
//   closing delimiter (posted copy):    "--" B "--" CRLF
//
//   request header text:  "Content-Type: multipart/form-data; boundary=" B CRLF
//                         "Accept: */*" CRLF CRLF
//
// Names and value texts are inserted exactly as given: nothing is quoted, escaped or checked.
// Worked example: DATAID = 12 and DBVERSI = 3 post
//   "----UPLOAD--BOUNDARY--TEVANU--UPLOAD-BOUNDARY--" CRLF
//   "Content-Disposition: form-data; name=\"DATAID\"" CRLF CRLF "12" CRLF
//   "----UPLOAD--BOUNDARY--TEVANU--UPLOAD-BOUNDARY--" CRLF
//   "Content-Disposition: form-data; name=\"DBVERSI\"" CRLF CRLF "3" CRLF
//   "----UPLOAD--BOUNDARY--TEVANU--UPLOAD-BOUNDARY----" CRLF
#include <string>
#include <string_view>

#include "http/chttp.h"
#include "runtime/value.h"

namespace zv::http {

class CHTTPFORMDATA : public CHTTP {
  public:
    static constexpr std::string_view kBoundary = "--UPLOAD--BOUNDARY--TEVANU--UPLOAD-BOUNDARY--";

    CHTTPFORMDATA() = default;

    // Empties the form.
    virtual void DATARESET() { formData_.clear(); }

    // Appends one part: `name` with the text CONVERTVALUE gives for `value`.
    void DATAADD(std::string_view name, const rt::Value& value);

    // The text a value is sent as: numbers as the run-time writes them, trimmed, with "." as
    // decimal separator whatever the settings show; logic "1"/"0"; dates "YYYYMMDD" (the empty
    // date ""); texts trimmed of leading and trailing blanks. Other types raise the run-time's
    // argument error.
    std::string CONVERTVALUE(const rt::Value& value) const;

    // Posts the form to `documentPath` on `serverLocation`; the reply or an "HTTP: " error text
    // (see CHTTP). The form itself is left unchanged, so it can be posted again.
    std::string GETDOCUMENT(std::string_view serverLocation, std::string_view documentPath);

    // The parts added since the last reset; never holds the closing delimiter.
    const std::string& CFORMDATA() const { return formData_; }

    const std::string CBOUNDARY{kBoundary};

  private:
    std::string formData_;
};

}  // namespace zv::http
