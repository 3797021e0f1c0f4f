import '../styles/global.css';

export { default as component } from '../views/RootLayout.svelte';
