// Replaced by the object table.
