/*
 * Compiles expression text against a table's fields into a node tree and evaluates it against one
 * record at a time. compile records the result type, the text, the fields used and whether a
 * character key descends. It also fixes the key length: 1 for logical, 8 for other non-character
 * types, and for character either the tree's static length or the length measured on a blank
 * record. Parse errors, and run-time errors raised while measuring, become a message and a null
 * result.
 */
#include <cctype>
#include <utility>

#include "import/engine/expr_node.h"
#include "import/engine/expr_parser.h"
#include "import/engine/expression.h"
#include "runtime/runtime_error.h"

namespace zv::engine {

namespace {

// The blank record a tag's key length is taken from: blanks, zeros, empty dates, false.
class BlankRecord final : public RecordContext {
  public:
    explicit BlankRecord(const std::vector<FieldInfo>& fields) : fields_(fields) {}
    // Stored names are upper-cased byte by byte and compared with upperName, which must already be
    // upper case. The blank value depends on the type; L and any other type give false.
    std::optional<rt::Value> field(std::string_view upperName) const override {
        for (const FieldInfo& f : fields_) {
            if (f.name.size() != upperName.size()) continue;
            bool same = true;
            for (size_t i = 0; i < f.name.size() && same; ++i)
                same = std::toupper(static_cast<unsigned char>(f.name[i])) == upperName[i];
            if (!same) continue;
            switch (f.type) {
                case 'C':
                    return rt::Value::text(std::string(f.length, ' '));
                case 'N':
                case 'F':
                    return rt::Value::floating(0.0, f.decimals);
                case 'I':
                    return rt::Value::integer(0);
                case 'D':
                    return rt::Value::date(rt::Date());
                default:
                    return rt::Value::logic(false);
            }
        }
        return std::nullopt;
    }
    bool deleted() const override { return false; }
    uint32_t recno() const override { return 0; }

  private:
    // This is a reference, so a BlankRecord must not outlive the vector; compile uses one only as
    // a temporary.
    const std::vector<FieldInfo>& fields_;
};

}  // namespace

Expression::Expression() = default;
Expression::~Expression() = default;

std::unique_ptr<Expression> Expression::compile(std::string_view text,
                                                const std::vector<FieldInfo>& fields,
                                                std::string* error, std::string_view alias) {
    try {
        expr::ParseResult parsed = expr::parse(text, fields, alias);
        std::unique_ptr<Expression> e(new Expression());
        e->type_ = parsed.root->type();
        e->text_ = std::string(text);
        e->fieldsUsed_ = std::move(parsed.fieldsUsed);
        e->root_ = std::move(parsed.root);
        e->descends_ = e->type_ == 'C' && e->root_->shape().descended;
        switch (e->type_) {
            case 'C': {
                // A length that varies by record is taken, as the tag's creator took it, from
                // a blank record.
                int fixed = e->root_->shape().length;
                // A negative shape length means the length varies by record. In that case the key
                // length is taken from evaluating a blank record, where padded C fields give their
                // full width.
                e->fixed_ = fixed >= 0;
                e->length_ =
                    e->fixed_ ? fixed
                              : static_cast<int>(e->evaluate(BlankRecord(fields)).asText().size());
                break;
            }
            case 'L':
                e->length_ = 1;
                break;
            default:
                e->length_ = 8;
                break;
        }
        return e;
    } catch (const expr::CompileError& x) {
        // error may be null, and then the reason is dropped.
        if (error) *error = "cannot compile \"" + std::string(text) + "\": " + x.what();
    } catch (const rt::RuntimeError& x) {
        if (error) *error = "cannot evaluate \"" + std::string(text) + "\": " + x.what();
    }
    return nullptr;
}

rt::Value Expression::evaluate(const RecordContext& rec) const {
    // The type is fixed at compile time, and any type other than C, N or D is evaluated as
    // logical.
    switch (type_) {
        case 'C':
            return rt::Value::text(root_->text(rec));
        case 'N': {
            expr::Num n = root_->number(rec);
            return rt::Value::floating(n.value, n.decimals);
        }
        case 'D':
            return rt::Value::date(root_->date(rec));
        default:
            return rt::Value::logic(root_->logic(rec));
    }
}

}  // namespace zv::engine
