/*
 * Forwards each work area call to the Table it owns. The only additions are operation names for
 * error reports, 1-based field positions, and the tag name list. The table lives and dies with the
 * area.
 */
#include "import/engine/work_area.h"

#include "import/engine/table.h"

namespace zv::engine {

// Private and reached only through Workspace, the friend, which passes ownership of the opened
// table.
WorkArea::WorkArea(std::unique_ptr<Table> table) : table_(std::move(table)) {}
// Defined here, where table.h is included, because destroying a unique_ptr<Table> needs the
// complete type.
WorkArea::~WorkArea() = default;

const std::string& WorkArea::alias() const {
    return table_->alias();
}
const std::string& WorkArea::path() const {
    return table_->path();
}
bool WorkArea::shared() const {
    return table_->shared();
}
bool WorkArea::readOnly() const {
    return table_->readOnly();
}

int WorkArea::fieldCount() const {
    return static_cast<int>(table_->header().fields.size());
}
int WorkArea::fieldPos(std::string_view name) const {
    // Adds one to the header's 0-based index. The documented 0 for a missing name therefore relies
    // on fieldIndex giving -1.
    return table_->header().fieldIndex(name) + 1;
}
const FieldInfo& WorkArea::fieldInfo(int pos) const {
    // The operation name travels into any Bound error for a bad position.
    return table_->fieldInfo(pos, "DBFIELDINFO");
}
rt::Value WorkArea::fieldGet(int pos) {
    return table_->fieldGet(pos);
}
void WorkArea::fieldPut(int pos, const rt::Value& value) {
    table_->fieldPut(pos, value);
}

bool WorkArea::setOrder(std::string_view tagName) {
    return table_->setOrder(tagName);
}
std::string WorkArea::orderName() const {
    return table_->orderName();
}
std::vector<std::string> WorkArea::orderNames() const {
    std::vector<std::string> names;
    // A table without an index yields an empty list. Tags are listed in index order, the same
    // numbering setOrder stores.
    if (TableIndex* index = table_->index())
        for (int t = 0; t < index->tagCount(); ++t) names.push_back(index->tag(t).name);
    return names;
}

bool WorkArea::seek(const rt::Value& key) {
    return table_->seek(key);
}
bool WorkArea::found() const {
    return table_->found();
}
void WorkArea::goTop() {
    table_->goTop();
}
void WorkArea::goBottom() {
    table_->goBottom();
}
void WorkArea::goTo(uint32_t recno) {
    table_->goTo(recno);
}
void WorkArea::skip(int64_t n) {
    table_->skip(n);
}
bool WorkArea::eof() const {
    return table_->eof();
}
bool WorkArea::bof() const {
    return table_->bof();
}
uint32_t WorkArea::recno() const {
    return table_->recno();
}
uint32_t WorkArea::recCount() {
    return table_->recCount();
}

bool WorkArea::append(bool releaseLocks) {
    return table_->append(releaseLocks);
}
bool WorkArea::netErr() const {
    return table_->netErr();
}
void WorkArea::deleteRecord() {
    // One setter serves both delete and recall; the operation name tells their errors apart.
    table_->setDeleted(true, "DBDELETE");
}
void WorkArea::recall() {
    table_->setDeleted(false, "DBRECALL");
}
bool WorkArea::deleted() {
    return table_->deleted();
}
void WorkArea::commit() {
    // Commit errors raised from here carry "DBCOMMIT".
    table_->commit("DBCOMMIT");
}
void WorkArea::flush() {
    table_->flush();
}

bool WorkArea::rlock(uint32_t recno) {
    return table_->rlock(recno);
}
bool WorkArea::flock() {
    return table_->flock();
}
void WorkArea::unlock(uint32_t recno) {
    table_->unlock(recno);
}
void WorkArea::unlockAll() {
    table_->unlockAll();
}
bool WorkArea::isLocked(uint32_t recno) const {
    return table_->isLocked(recno);
}
bool WorkArea::isFileLocked() const {
    return table_->isFileLocked();
}
std::vector<uint32_t> WorkArea::lockList() const {
    return table_->lockList();
}

bool WorkArea::canWrite(std::string* why) {
    return table_->canWrite(why);
}
void WorkArea::addTag(const TagDef& tag) {
    table_->addTag(tag);
}

}  // namespace zv::engine
