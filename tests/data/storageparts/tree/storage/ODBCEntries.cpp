// One of the IO's own files: its calls reach its parts.
bool tcODBC::LoadAll() { return Tables().Main() != nullptr; }
