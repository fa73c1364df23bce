void Start() { Open(tApp()->GetCurrentDoc()); }
