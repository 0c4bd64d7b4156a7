#pragma once
// A record buffer seen through RecordContext, for key and FOR evaluation.
//
// The view borrows the buffer and the field list; both must outlive it and the buffer must hold
// the table's record length.
#include <cstdint>
#include <vector>

#include "import/engine/field_info.h"
#include "import/engine/record_context.h"

namespace zv::engine {

class RecordView : public RecordContext {
  public:
    RecordView(const std::vector<FieldInfo>& fields, const uint8_t* record, uint32_t recno,
               bool oem)
        : fields_(fields), record_(record), recno_(recno), oem_(oem) {}

    std::optional<rt::Value> field(std::string_view upperName) const override;
    bool deleted() const override;
    uint32_t recno() const override { return recno_; }

  private:
    const std::vector<FieldInfo>& fields_;
    const uint8_t* record_;
    uint32_t recno_;
    bool oem_;
};

}  // namespace zv::engine
